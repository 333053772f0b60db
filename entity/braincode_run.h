// Shared between the machine and its sensors and actors: the state of one
// run and the decoded instruction. Not for other units.
#pragma once

#include <array>
#include <cstdint>

#include "entity/braincode.h"
#include "entity/population.h"

struct braincode_runner {
    const population *pop; // the world the run happens in
    being *local; // the running being
    being *other; // the other being of the run (local in the even-minute pass)
    // [0] the running program (addresses 0..127), [1] the second (128..255):
    // picked by the address's top bit, the operands cost no branch that the
    // random programs would mispredict.
    std::array<uint8_t *, 2> halves;
    int32_t index; // social entry the social sensors and actors use, 0..11
    uint8_t awake; // the run's awake flag
    uint8_t episode_start; // attention[2] when the run began
    bool intention_made; // once-guard of the intention actor
    bool memory_told; // once-guard of the telling actors
};

struct braincode_step {
    int32_t ip;
    uint8_t code;
    uint8_t a;
    uint8_t b;
    uint8_t address_a; // (ip + a) mod 256
    uint8_t address_b; // (ip + b) mod 256
    uint8_t value_p; // a with flag I, else the byte at A
    uint8_t value_q; // b with flag J, else the byte at B
};

// The byte at address 0..255: the running program below 128, the second above.
inline uint8_t &braincode_byte(braincode_runner &run, uint8_t address)
{
    return run.halves[address >> 7][address & 127];
}

inline bool braincode_alone(const braincode_runner &run)
{
    return run.local == run.other;
}

void braincode_sense(braincode_runner &run, const braincode_step &step);
void braincode_sense_memory(braincode_runner &run, const braincode_step &step);
void braincode_sense_inner(braincode_runner &run, const braincode_step &step);
void braincode_act(braincode_runner &run, const braincode_step &step);
void braincode_act_second(braincode_runner &run, const braincode_step &step);
void braincode_act_third(braincode_runner &run, const braincode_step &step);
void braincode_tell(braincode_runner &run);
// A body action on its own or toward the other being; nothing while asleep.
void braincode_body_action(braincode_runner &run, uint8_t action);
