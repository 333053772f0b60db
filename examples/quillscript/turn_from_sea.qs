/* Turn from the sea.
   Every awake being walks at speed 10 and looks 13 tiles ahead along its
   facing; when that place is under the tide it turns a quarter of the way
   round, so it keeps to the land instead of wading out to sea. */

function(being) {
    speed = 10;
    vector_angle = facing;
    test_x = location_x + vector_x;
    test_y = location_y + vector_y;
    /* The island wraps at its edges: a place is always 0 to 32767. */
    test_x = test_x & 32767;
    test_y = test_y & 32767;
    if (test_z < water_level) {
        facing = facing + 64;
    }

    /* Under a script the beings do not look for food: feed the hungry. */
    if (energy < hungry) {
        energy_delta = 8;
    }
}
