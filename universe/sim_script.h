// The loaded Quillscript program as the cycle sees it: while one is loaded it
// runs for every awake being in place of the built-in behaviour.
#pragma once

struct Simulation;

// The script pass of the cycle (chunks of 16); a failing script is freed.
void sim_script_cycle(Simulation *group);
// Frees the loaded script, if any, and forgets it.
void sim_script_free(Simulation *group);
