// Helpers for the script tests: compile a text, read back its code, and list
// what the error log holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "script/parse.h"
#include "script/trace.h"
#include "toolkit/error.h"
#include "toolkit/file.h"
#include "support/reports.h"

// What the scripts a test compiles report to, name their variables with and
// trace into, made anew before every test.
struct script_test_context {
    error_log log;
    script_name_table names;
    script_trace trace;
};

inline script_test_context &script_context()
{
    static script_test_context context{};
    return context;
}

struct script_context_renewer : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override
    {
        script_test_context &context = script_context();
        script_trace_reset(&context.trace);
        context.log = error_log{};
        script_names_reset(&context.names);
    }
};

inline const bool script_context_renewer_installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new script_context_renewer);
    return true;
}();

// A fresh buffer holding text, with location at its end as file_read leaves it.
inline file_buffer *text_buffer(const std::string &text)
{
    file_buffer *buffer = file_buffer_new();
    for (char c : text) {
        EXPECT_EQ(file_put_byte(buffer, static_cast<uint8_t>(c)), 0);
    }
    return buffer;
}

inline compiled_script *compile(const std::string &text)
{
    file_buffer *buffer = text_buffer(text);
    compiled_script *script = script_parse(&script_context().log, buffer, SCRIPT_MAIN_NAME, &script_context().names);
    file_buffer_free(buffer);
    if (script != nullptr)
        script->trace = &script_context().trace;
    return script;
}

inline uint32_t code_word(const compiled_script *script, uint32_t at)
{
    const uint8_t *d = script->code->data + at;
    return static_cast<uint32_t>(d[0]) | (static_cast<uint32_t>(d[1]) << 8) | (static_cast<uint32_t>(d[2]) << 16) |
           (static_cast<uint32_t>(d[3]) << 24);
}

// The token code: bytes 4 to L - 1.
inline std::vector<uint8_t> token_code(const compiled_script *script)
{
    const uint32_t length = code_word(script, 0);
    return std::vector<uint8_t>(script->code->data + 4, script->code->data + length);
}

// The numbers stored in the tail, index 1 on.
inline std::vector<int32_t> tail_numbers(const compiled_script *script)
{
    const uint32_t length = code_word(script, 0);
    const uint32_t count = code_word(script, length);
    std::vector<int32_t> numbers;
    for (uint32_t i = 1; i < count; i++) {
        numbers.push_back(static_cast<int32_t>(code_word(script, length + 4 * i)));
    }
    return numbers;
}

// The message part of every stored report of the scripts' log, oldest first.
inline std::vector<std::string> reports()
{
    return report_messages(&script_context().log);
}

inline std::string first_report()
{
    const std::vector<std::string> all = reports();
    return all.empty() ? "" : all.front();
}

inline void reports_reset()
{
    error_console_set(&script_context().log, false);
    error_report(&script_context().log, nullptr, "tests/script", __LINE__);
}
