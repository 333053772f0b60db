// The machine itself: fetch, operand addressing across the two programs,
// the arithmetic, moves, jumps and skips; sensors and actors live beside it.
#include "entity/braincode.h"

#include "entity/being.h"
#include "entity/braincode_run.h"

// Backward jumps of fewer than eight instructions are stretched to eight, so
// a tight loop cannot hold a run at one place.
static int32_t braincode_jump_target(int32_t ip, int32_t target)
{
    // A target equal to ip counts as backward too: from ip 30 a jump to 30 becomes 6, and from ip
    // 6 a jump to 3 becomes 110, since the mask wraps below 0. A target that already wrapped past
    // the start is larger than ip, so it passes as a forward jump and stays as it is.
    if (target <= ip && ip - target < 24) {
        target = (ip - 24) & 127;
    }
    return target;
}

// Carries out one decoded instruction. Control leaves only through step.ip, to which the caller
// adds 3, so a case that leaves step.ip alone falls through to the next instruction.
static void braincode_execute(braincode_runner &run, braincode_step &step)
{
    // The arithmetic operand is the literal a when either flag is set. It therefore differs from
    // value_p when only flag J is set: value_p is then the byte at A, while operand is still a.
    const bool either = (step.code & (BRAINCODE_FLAG_I | BRAINCODE_FLAG_J)) != 0;
    const bool flag_i = (step.code & BRAINCODE_FLAG_I) != 0;
    // These are references into the two programs, so writing them rewrites code. When both
    // addresses are equal they name the same byte.
    uint8_t &byte_a = braincode_byte(run, step.address_a);
    uint8_t &byte_b = braincode_byte(run, step.address_b);
    const uint8_t operand = either ? step.a : byte_a;
    auto &registers = run.local->braindata.braincode_register;
    const int32_t ip = step.ip;
    // Conditional skips step over register 0 + 1 instructions.
    const int32_t skip = (ip + 3 * (registers[0] + 1)) & 127;

    switch (braincode_opcode_of(step.code)) {
    case BRAINCODE_DAT0:
    case BRAINCODE_DAT1: break;
    case BRAINCODE_ADD: byte_b = static_cast<uint8_t>(byte_b + operand); break;
    case BRAINCODE_SUB: byte_b = static_cast<uint8_t>(byte_b - operand); break;
    case BRAINCODE_MUL: byte_b = static_cast<uint8_t>(byte_b * operand); break;
    // The operand's low two bits give a shift of 0 to 3, so this divides by 1, 2, 4 or 8 and needs
    // no test for zero.
    case BRAINCODE_DIV: byte_b = static_cast<uint8_t>(byte_b >> (operand & 3)); break;
    case BRAINCODE_MOD:
        // A zero operand leaves the byte unchanged, because a modulo by zero would be undefined.
        if (operand != 0) {
            byte_b = static_cast<uint8_t>(byte_b % operand);
        }
        break;
    case BRAINCODE_MVB: {
        // Copies 1 to 16 whole instructions. Addresses wrap at 256, so a block can cross between
        // programs: ip 120 with value_p 3 starts at 129, byte 1 of the second program. The copy
        // runs forward a byte at a time, so a destination three bytes after the source repeats the
        // first instruction over the whole block.
        const int32_t count = (registers[1] & 15) + 1;
        uint8_t source = static_cast<uint8_t>(ip + 3 * step.value_p);
        uint8_t destination = static_cast<uint8_t>(ip + 3 * step.value_q);
        for (int32_t i = 0; i < count; i++) {
            for (int32_t k = 0; k < 3; k++) {
                braincode_byte(run, static_cast<uint8_t>(destination + k)) =
                    braincode_byte(run, static_cast<uint8_t>(source + k));
            }
            source = static_cast<uint8_t>(source + 3);
            destination = static_cast<uint8_t>(destination + 3);
        }
        break;
    }
    case BRAINCODE_MOV: byte_b = operand; break;
    // Offsets count instructions modulo 128 bytes, so large values go backward: value_q 255 adds
    // 765, which the mask turns into minus 3. With ip 30 and value_q 2 the target is 36, step.ip
    // becomes 33 and the caller's 3 restores 36.
    case BRAINCODE_JMP:
        // 3 * P * 256 is a multiple of 128, so only Q moves the target.
        step.ip = braincode_jump_target(ip, (ip + 3 * step.value_q) & 127) - 3;
        break;
    // The top bit of the byte at A decides between counting up and down; the byte at B wraps at
    // both ends.
    case BRAINCODE_CTR: byte_b = static_cast<uint8_t>(byte_a >= 128 ? byte_b + 1 : byte_b - 1); break;
    case BRAINCODE_SWP: {
        const uint8_t held = byte_a;
        byte_a = byte_b;
        byte_b = held;
        break;
    }
    case BRAINCODE_INV:
        if (flag_i) {
            byte_a = static_cast<uint8_t>(~byte_a);
        } else {
            byte_b = static_cast<uint8_t>(~byte_b);
        }
        break;
    // The modulo keeps the register number within 0..2. Register 0 sets the skip length and steers
    // several actors, and register 1 sets the block length of MVB.
    case BRAINCODE_STP: registers[step.value_p % 3] = step.value_q; break;
    case BRAINCODE_LTP: byte_b = registers[step.value_p % 3]; break;
    case BRAINCODE_JMZ:
        if (step.value_p == 0) {
            step.ip = braincode_jump_target(ip, (ip + 3 * step.value_q) & 127) - 3;
        }
        break;
    case BRAINCODE_JMN:
        if (step.value_p != 0) {
            step.ip = braincode_jump_target(ip, (ip + 3 * step.value_q) & 127) - 3;
        }
        break;
    case BRAINCODE_DJN:
        // A counter stops at 1 rather than running through 0.
        if (byte_a != 1) {
            // A counter of 3 jumps twice, leaving 2 and then 1, and falls through the third time.
            // A counter of 0 becomes 255 and goes on looping.
            byte_a = static_cast<uint8_t>(byte_a - 1);
            step.ip = braincode_jump_target(ip, (ip + 3 * step.value_q) & 127) - 3;
        }
        break;
    case BRAINCODE_AND:
        if (flag_i) {
            byte_a = static_cast<uint8_t>(byte_a & byte_b);
        } else if (byte_a >= 128 && byte_b >= 128) {
            step.ip = ip + 3;
        }
        break;
    case BRAINCODE_OR:
        if (flag_i) {
            byte_a = static_cast<uint8_t>(byte_a | byte_b);
        } else if (byte_a >= 128 || byte_b >= 128) {
            step.ip = ip + 3;
        }
        break;
    case BRAINCODE_SEQ:
        // With register 0 at 0 the skip passes over one instruction: step.ip becomes ip + 3, and
        // the caller's 3 makes it ip + 6.
        if (byte_b == operand) {
            step.ip = skip;
        }
        break;
    case BRAINCODE_SNE:
        if (byte_b != operand) {
            step.ip = skip;
        }
        break;
    case BRAINCODE_SLT:
        if (byte_b < operand) {
            step.ip = skip;
        }
        break;
    case BRAINCODE_SEN: braincode_sense(run, step); break;
    case BRAINCODE_SEN2: braincode_sense_memory(run, step); break;
    case BRAINCODE_SEN3: braincode_sense_inner(run, step); break;
    case BRAINCODE_ACT: braincode_act(run, step); break;
    case BRAINCODE_ACT2: braincode_act_second(run, step); break;
    case BRAINCODE_ACT3: braincode_act_third(run, step); break;
    case BRAINCODE_ANE: braincode_tell(run); break;
    default: break;
    }
}

void braincode_run(const population &pop, uint8_t awake, being *local, being *other, uint8_t *program, uint8_t *second,
                   int32_t index)
{
    if (local == nullptr || other == nullptr || program == nullptr || second == nullptr) {
        return;
    }
    auto &attention = local->braindata.attention;
    if (index < 0) {
        index = attention[ATTENTION_ACTOR];
    }
    braincode_runner run{};
    run.pop = &pop;
    run.local = local;
    run.other = other;
    run.halves = {program, second};
    // A loaded record may carry any byte here; keep it inside the table.
    run.index = index % static_cast<int32_t>(SOCIAL_SIZE);
    run.awake = awake;
    run.episode_start = attention[ATTENTION_EPISODE];

    const int32_t count =
        (local == other) ? BRAINCODE_SELF_INSTRUCTIONS : local->changes.learned_preference[PREFERENCE_CHAT] + 8;

    int32_t ip = 0;
    for (int32_t n = 0; n < count; n++) {
        braincode_step step;
        step.ip = ip;
        step.code = program[ip];
        step.a = program[(ip + 1) & 127];
        step.b = program[(ip + 2) & 127];
        step.address_a = static_cast<uint8_t>(ip + step.a);
        step.address_b = static_cast<uint8_t>(ip + step.b);
        // Both bytes are read either way, so the flags pick without a branch.
        const uint8_t at_a = braincode_byte(run, step.address_a);
        const uint8_t at_b = braincode_byte(run, step.address_b);
        step.value_p = (step.code & BRAINCODE_FLAG_I) ? step.a : at_a;
        step.value_q = (step.code & BRAINCODE_FLAG_J) ? step.b : at_b;
        braincode_execute(run, step);
        // Jumps leave their target minus 3 (possibly negative), skips ip + 3.
        ip = step.ip + 3;
        if (ip >= 128) {
            ip -= 128;
        }
    }
}

void braincode_pass(const population &pop, being *local, void *)
{
    uint8_t *own = being_braincode(local);
    // Fixed before either run, though the first may move the attention.
    uint8_t *attended = being_attended_braincode(local);
    const uint8_t awake = local->delta.awake != 0 ? 1 : 0;
    const uint16_t first = being_random(local);
    braincode_run(pop, awake, local, local, attended, own, first % 12);
    const uint16_t second = being_random(local);
    braincode_run(pop, awake, local, local, own, attended, second % 12);
}
