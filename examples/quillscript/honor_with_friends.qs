/* Honor rises with friends.
   Every ten minutes each awake being counts the beings it can see within
   10 tiles (640 location units) and gains a point of honor for each, up to
   the most honor holds (255). It leaves speed alone: loaded on a new
   island, where everyone is still asleep, the beings stand where they are. */

function(being) {
    me = current_being;
    here_x = location_x;
    here_y = location_y;
    look = time % 10;
    if (look == 0) {
        gained = 0;
        other = 0;
        while (other < number_beings) {
            if (other != me) {
                select_being = other;
                there_x = location_x;
                if (there_x != is_error) {
                    dx = there_x - here_x;
                    dy = location_y - here_y;
                    far_x = dx * dx;
                    far_y = dy * dy;
                    far = far_x + far_y;
                    if (far < 409600) {
                        gained = gained + 1;
                    }
                }
            }
            other = other + 1;
        }
        /* Honor is set on the selected being: select this one again first. */
        select_being = me;
        honor = honor + gained;
        if (honor > 255) {
            honor = 255;
        }
    }

    /* Under a script the beings do not look for food: feed the hungry. */
    if (energy < hungry) {
        energy_delta = 8;
    }
}
