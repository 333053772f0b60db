// The loaded Quillscript program as the cycle sees it: while one is loaded it
// runs for every awake being in place of the built-in behaviour.
#pragma once

#include <cstdint>
#include <span>

struct Simulation;
struct compiled_script;
struct file_buffer;

// The script pass of the cycle (chunks of 16): every awake being runs the
// loaded script; the first failing run frees the script and forgets it, so the
// rest of the beings skip it and the built-in passes run from the next cycle.
void sim_script_cycle(Simulation *group);
// Frees the loaded script, if any, and forgets it.
void sim_script_free(Simulation *group);

// Makes script (from script_parse) the loaded one: attaches the bindings,
// starts the trace for the selected being and frees any script loaded before.
// The container owns it from here.
void sim_script_install(Simulation *group, compiled_script *script);
// Parses text (location = its length; compacted in place, still the caller's)
// and installs the result: 0, or -1 after the parser's report, with no script
// loaded (one loaded before is freed).
[[nodiscard]] int32_t sim_script_load_text(Simulation *group, file_buffer *text);
// Installs script as sim_script_install does, with text (length bytes, from
// block_new) as its source; the container owns both from here.
void sim_script_adopt(Simulation *group, compiled_script *script, uint8_t *text, uint32_t length);
// The text the loaded script was parsed from (empty when none is loaded);
// valid until the script is freed or another is loaded.
std::span<const uint8_t> sim_script_source(const Simulation *group);
// Reads the file at path and loads it as above: 0, or -1 after a report. The
// command layer's `script` command adds "Failed to interpret file" on -1.
[[nodiscard]] int32_t sim_script_load(Simulation *group, const char *path);
