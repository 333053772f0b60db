/* Run all day, eat when hungry.
   Every awake being runs at the highest speed, 39, which costs ten times
   the energy of standing still or more; whenever its energy falls below
   hungry (1280) it is given 40 a minute, as a meal would. Without those
   three lines most runners would be dead within four hours, and all of
   them before the day is out. */

function(being) {
    speed = 39;
    if (energy < hungry) {
        energy_delta = 40;
    }
}
