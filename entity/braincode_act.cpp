// The actors: ACT steers body actions, the location goal and the social
// entry of the run; ACT2 and ACT3 set probes, shouts, intentions, posture
// and learned preferences; ANE (and ACT3 after its own work) tells a memory.
#include "entity/being.h"
#include "entity/braincode_run.h"
#include "entity/drives.h"
#include "entity/episodic.h"

namespace {

// Register 0 is read at the moment of the call, so a program picks one of the 16 probes by setting
// that register before the actor runs.
brain_probe &register_probe(being *local)
{
    return local->braindata.brainprobe[local->braindata.braincode_register[0] & 15];
}

// The episode attended when the run began, kept inside the table.
int32_t start_episode(const braincode_runner &run)
{
    return run.episode_start % static_cast<int32_t>(EPISODIC_SIZE);
}

} // namespace

void braincode_act(braincode_runner &run, const braincode_step &step)
{
    being *local = run.local;
    uint8_t &byte_a = braincode_byte(run, step.address_a);
    uint8_t &byte_b = braincode_byte(run, step.address_b);
    const uint8_t r0 = local->braindata.braincode_register[0];
    social_entry &entry = local->events.social[static_cast<size_t>(run.index)];

    // The byte at A is both selector and, in case 0, trigger, so a program chooses an actor by the
    // value it keeps there.
    switch (byte_a % 6) {
    case 0:
        // Only multiples of 6 from 132 to 252 fire. Clearing the byte afterwards makes the trigger
        // one-shot: 0 still selects this case but fails the threshold until the program raises the
        // byte again.
        if (run.awake != 0 && byte_a >= 128) {
            braincode_body_action(run, byte_b);
            byte_a = 0;
        }
        break;
    case 1:
        // While bit 0 of the overrides is set, the goal location is left as it is.
        if ((local->braindata.script_overrides & 1) == 0) {
            const location_pair &place =
                local->events.episodic[static_cast<size_t>(start_episode(run))].space_time.location;
            drives_goal_location(local, place[0], place[1]);
        }
        break;
    case 2:
        // The margin is added modulo 256: byte_b 10 compares as 95, so r0 100 raises the value,
        // while byte_b 200 compares as 29. Raising stops at 170 and lowering at 85, so a value
        // that touches pushed outside this band can only move back toward it here.
        if (static_cast<uint8_t>(byte_b + 85) < r0 && entry.friend_foe < 170) {
            entry.friend_foe++;
        }
        if (static_cast<uint8_t>(r0 + 85) < byte_b && entry.friend_foe > 85) {
            entry.friend_foe--;
        }
        break;
    case 3:
        // The roles are swapped against the case above: here a high byte_b raises the value and a
        // high r0 lowers it.
        if (static_cast<uint8_t>(r0 + 85) < byte_b && entry.attraction < 255) {
            entry.attraction++;
        }
        if (static_cast<uint8_t>(byte_b + 85) < r0 && entry.attraction > 16) {
            entry.attraction--;
        }
        break;
    case 4:
        // Values 101 to 149 raise and 151 to 199 lower; 150 does nothing. The byte is cleared only
        // when the familiarity really changed, so each step needs a fresh value from the program.
        if (byte_b > 100 && byte_b < 150 && entry.familiarity < 65535) {
            entry.familiarity++;
            byte_b = 0;
        } else if (byte_b > 150 && byte_b < 200 && entry.familiarity > 10) {
            entry.familiarity--;
            byte_b = 0;
        }
        break;
    // Remainder 5. The low four bits plus one give 1 to 16, so the frequency is never 0.
    default: register_probe(local).frequency = static_cast<uint8_t>((step.value_q & 15) + 1); break;
    }
}

void braincode_act_second(braincode_runner &run, const braincode_step &step)
{
    being *local = run.local;
    const uint8_t byte_a = braincode_byte(run, step.address_a);
    const uint8_t x = step.value_q;

    switch (byte_a % 6) {
    case 0: register_probe(local).type = x & 1; break;
    case 1: register_probe(local).address = x; break;
    case 2: {
        auto &shout = local->changes.shout;
        const bool voiced = (local->delta.macro_state & (BEING_STATE_SHOUTING | BEING_STATE_SPEAKING)) != 0;
        if (braincode_alone(run) && run.awake != 0 && !voiced && shout[SHOUT_CONTENT] == 0 && shout[SHOUT_HEARD] == 0 &&
            shout[SHOUT_COUNTER] == 0 && x > 0) {
            shout[SHOUT_COUNTER] = 10;
            local->delta.macro_state |= BEING_STATE_SHOUTING;
            shout[SHOUT_VOLUME] = local->braindata.braincode_register[0];
            shout[SHOUT_CONTENT] = x;
        }
        break;
    }
    case 3:
        if (!run.intention_made) {
            run.intention_made = episodic_make_intention(*run.pop, local, start_episode(run), x);
        }
        break;
    case 4: register_probe(local).offset = x; break;
    default:
        if (run.awake != 0) {
            local->delta.posture = braincode_byte(run, step.address_b);
        }
        break;
    }
}

void braincode_act_third(braincode_runner &run, const braincode_step &step)
{
    being *local = run.local;
    const uint8_t byte_a = braincode_byte(run, step.address_a);
    const uint8_t r0 = local->braindata.braincode_register[0];
    if ((byte_a & 1) == 0) {
        register_probe(local).position = step.value_q;
    } else {
        uint8_t &preference = local->changes.learned_preference[r0 % PREFERENCES];
        uint8_t &byte_b = braincode_byte(run, step.address_b);
        // Values 56 to 154 raise the preference, 155 to 255 lower it, and 55 or less does nothing.
        // The byte is cleared after a change, so repeating the instruction alone does not repeat
        // the step.
        if (byte_b > 55) {
            if (byte_b < 155 && preference < 255) {
                preference++;
                byte_b = 0;
            } else if (byte_b >= 155 && preference > 0) {
                preference--;
                byte_b = 0;
            }
        }
    }
    braincode_tell(run);
}

void braincode_tell(braincode_runner &run)
{
    // There is nobody to tell when the being runs with itself. The flag below holds the call's
    // result, so telling is retried until it succeeds once in the run.
    if (braincode_alone(run) || run.memory_told) {
        return;
    }
    run.memory_told = episodic_tell_memory(run.local, run.other);
}
