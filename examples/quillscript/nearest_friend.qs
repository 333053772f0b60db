/* Walk toward the nearest friend.
   Every ten minutes each awake being looks at every other being it can see
   (reading location_x of a being out of sight gives -1), takes the nearest
   and faces it; in between it walks on. Close to it, it stops. A script
   cannot read the social graph, so "friend" here is the nearest face. */

/* The signed difference from here to there along one axis of the island,
   which wraps: set from and to, read difference. */
function(wrapped) {
    difference = to - from;
    if (difference > 16384) {
        difference = difference - 32768;
    }
    low = 0 - 16384;
    if (difference < low) {
        difference = difference + 32768;
    }
}

function(being) {
    me = current_being;
    here_x = location_x;
    here_y = location_y;
    look = time % 10;
    mine = me % 10;
    if (look == mine) {
        nearest = 0 - 1;
        best = 4000001;
        other = 0;
        while (other < number_beings) {
            if (other != me) {
                select_being = other;
                there_x = location_x;
                if (there_x != is_error) {
                    from = here_x;
                    to = there_x;
                    run(wrapped);
                    dx = difference;
                    from = here_y;
                    to = location_y;
                    run(wrapped);
                    dy = difference;
                    far_x = dx * dx;
                    far_y = dy * dy;
                    far = far_x + far_y;
                    if (far < best) {
                        best = far;
                        nearest = other;
                        toward_x = dx;
                        toward_y = dy;
                    }
                }
            }
            other = other + 1;
        }
        select_being = me;
        if (nearest == is_error) {
            /* No one in sight: look the other way. */
            facing = facing + 96;
        }
        if (nearest != is_error) {
            /* Of 32 directions, the one that points most nearly at it. */
            angle = 0;
            most = 0 - 99999999;
            while (angle < 256) {
                vector_angle = angle;
                along_x = vector_x * toward_x;
                along_y = vector_y * toward_y;
                along = along_x + along_y;
                if (along > most) {
                    most = along;
                    facing = angle;
                }
                angle = angle + 8;
            }
        }
        speed = 12;
        if (best < 40000) {
            speed = 0;
        }
    }

    /* Under a script the beings do not look for food: feed the hungry. */
    if (energy < hungry) {
        energy_delta = 8;
    }
}
