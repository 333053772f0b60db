#include "universe/sim_script.h"

#include "universe/sim.h"

// Until the interpreter is wired in nothing can load a script, so there is
// nothing to run or free.
void sim_script_cycle(Simulation *group)
{
    (void)group;
}

void sim_script_free(Simulation *group)
{
    group->interpreter = nullptr;
}
