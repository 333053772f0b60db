// Shared by the file and command tests: the started container, the error log
// read back, packed texts put together, and a fingerprint of the container.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "entity/being.h"
#include "land/land.h"
#include "support/reports.h"
#include "support/world.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "toolkit/math.h"
#include "universe/command.h"
#include "universe/sim.h"

namespace transfer_support {

// A new world set to start (nothing generated yet), without beings; freed when the test ends.
inline Simulation *started_group()
{
    Simulation *group = support::idle_world();
    sim_init(group, MODE_START, 0x12345678);
    return group;
}

// count beings of group with distinct, recognisable bytes everywhere.
inline Simulation *group_with_beings(Simulation *group, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++) {
        auto *bytes = reinterpret_cast<uint8_t *>(&group->beings[i]);
        for (size_t k = 0; k < sizeof(being); k++)
            bytes[k] = static_cast<uint8_t>(k * 7 + i * 13 + 1);
    }
    group->being_count = count;
    group->selected = count > 1 ? &group->beings[1] : nullptr;
    return group;
}

// The messages of the stored reports of group, oldest first, without their clock text.
inline std::vector<std::string> report_messages(const Simulation *group)
{
    return report_messages(&group->errors);
}

// What of the container a load may touch: the first slots (all 256 unless
// told otherwise), the count and the selection.
// A copy of the bytes rather than a hash: comparing 18 MB is far quicker than hashing it.
struct fingerprint {
    std::vector<uint8_t> beings;
    uint32_t count;
    const being *selected;
    bool operator==(const fingerprint &) const = default;
};

inline fingerprint container_fingerprint(const Simulation *group, uint32_t slots = BEING_MAX)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(group->beings.data());
    return {std::vector<uint8_t>(bytes, bytes + sizeof(being) * slots), group->being_count, group->selected};
}

// A buffer holding text as a file read from disk would: the text, then zeros.
inline file_buffer *buffer_of(const std::string &text)
{
    file_buffer *buffer = file_buffer_new();
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(file_put_text(buffer, text.c_str(), false), 0);
    return buffer;
}

inline std::string signature_section(uint32_t signature = 20813, uint32_t version = 701)
{
    return "simul{signa=" + std::to_string(signature) + ";verio=" + std::to_string(version) + ";};";
}

inline std::string being_section(const std::string &fields)
{
    return "being{" + fields + "};";
}

// The lines a command wrote, in order.
inline std::vector<std::string> written;

inline void capture(const char *text)
{
    written.push_back(text);
}

// Every command test starts with a running state and no file operation open.
inline void command_fresh(Simulation *group)
{
    command_state *state = command_state_get(group);
    state->running = 1;
    state->busy = 0;
    state->file_in_use = 0;
    written.clear();
    reports_clear(&group->errors);
}

} // namespace transfer_support
