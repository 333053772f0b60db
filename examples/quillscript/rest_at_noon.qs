/* Everyone rests at noon.
   Every awake being walks at speed 10 along its facing, but from 11:00 to
   13:00 it stands still. The run starts afresh every minute, so the script
   decides the speed anew each time. */

function(being) {
    speed = 10;
    after_eleven = time >= 660;
    before_one = time < 780;
    noon = after_eleven && before_one;
    if (noon) {
        speed = 0;
    }

    /* Under a script the beings do not look for food: feed the hungry. */
    if (energy < hungry) {
        energy_delta = 8;
    }
}
