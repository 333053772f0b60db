// Views of one being: stats, social graph, episodic memory, braincode with
// its listing, brain probes, speech, pathogens, appearance and genome.
#include <array>
#include <cstdarg>
#include <cstdio>

#include "entity/being.h"
#include "entity/braincode.h"
#include "entity/social.h"
#include "entity/speech.h"
#include "toolkit/error.h"
#include "toolkit/io.h"
#include "universe/command.h"
#include "universe/command_info.h"
#include "universe/loop.h"
#include "universe/sim.h"
#include "universe/watch.h"

namespace {

constexpr const char *COMMAND_VIEWS_UNIT = "universe/command";
constexpr size_t VIEW_SIZE = 4096;

struct view_text {
    char text[VIEW_SIZE];
    size_t length;
};

void view_append(view_text *view, const char *format, ...)
{
    if (view->length + 1 >= VIEW_SIZE)
        return;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(view->text + view->length, VIEW_SIZE - view->length, format, arguments);
    va_end(arguments);
    if (written < 0)
        return;
    const size_t room = VIEW_SIZE - view->length - 1;
    view->length += static_cast<size_t>(written) < room ? static_cast<size_t>(written) : room;
}

using view_writer = void (*)(Simulation *group, const char *name, being *local, view_text *view);

// The steps every view shares: which being, the title, the selection, the output.
int32_t view_run(Simulation *group, const char *argument, command_output output, const char *title, view_writer writer)
{
    command_state_get(group)->watch_length = 0;
    view_text view{};
    char name[BEING_NAME_SIZE];
    being *local = nullptr;
    if (text_length(argument, TEXT_BOUND) <= 0) {
        if (group->selected == nullptr)
            return error_report(&group->errors, "No being was specified", COMMAND_VIEWS_UNIT, __LINE__) + 1;
        // The watched being itself, even when another's name contains its name.
        local = group->selected;
        being_name_text(local, name, sizeof name);
        if (title != nullptr)
            view_append(&view, "\n%s for %s\n", title, name);
    } else {
        char search[VIEW_SIZE];
        std::snprintf(search, sizeof search, "%s", argument);
        local = being_find_by_name(group, search);
        if (local == nullptr)
            return error_report(&group->errors, "Being not found", COMMAND_VIEWS_UNIT, __LINE__) + 1;
        being_name_text(local, name, sizeof name);
    }
    group->selected = local;
    writer(group, name, local, &view);
    command_state_get(group)->watch_length = static_cast<uint32_t>(view.length);
    if (output != nullptr)
        output(view.text);
    return 0;
}

void write_stats(Simulation *group, const char *name, being *local, view_text *view)
{
    watch_write(group, name, local, view->text + view->length, VIEW_SIZE - view->length);
    view->length += command_state_get(group)->watch_length;
}

void write_graph(Simulation *group, const char *, being *local, view_text *view)
{
    view_append(view, "\nFriends:\n");
    watch_social_lines(group, local, WATCH_LIST_FRIENDS, "        ", view->text, VIEW_SIZE, &view->length);
    view_append(view, "\nEnemies:\n");
    watch_social_lines(group, local, WATCH_LIST_ENEMIES, "        ", view->text, VIEW_SIZE, &view->length);
}

void write_episodic(Simulation *group, const char *, being *local, view_text *view)
{
    watch_episodic_lines(group, local, view->text, VIEW_SIZE, &view->length);
}

void listing_line(int32_t, const char *text, void *data)
{
    view_append(static_cast<view_text *>(data), "%s\n", text);
}

void write_braincode(Simulation *, const char *, being *local, view_text *view)
{
    view_append(view, "\nRegisters:\n");
    for (uint8_t value : local->braindata.braincode_register)
        view_append(view, "%c", static_cast<char>(value % 60 + 65));
    view_append(view, "\n\n");
    command_braincode_listing(local, listing_line, view);
    view_append(view, "\n");
}

void write_probes(Simulation *, const char *, being *local, view_text *view)
{
    view_append(view, "\n  Type    Posn  Freq Offset Addr State\n  ------------------------------------\n");
    // Inputs first, then outputs.
    for (uint8_t type = 0; type < 2; type++) {
        for (const brain_probe &probe : local->braindata.brainprobe) {
            if (probe.type != type)
                continue;
            view_append(view, "  %s  %03d   %02d   %03d    %03d  %d\n", type == 0 ? "Input " : "Output ",
                        probe.position, probe.frequency, probe.offset, probe.address, probe.state);
        }
    }
}

void write_speech(Simulation *, const char *, being *local, view_text *view)
{
    view->length += speech_text(local, view->text + view->length, VIEW_SIZE - view->length);
}

void write_pathogen(Simulation *, const char *, being *local, view_text *view)
{
    const immune_record &immune = local->immune_system;
    for (long value = 0; value < 256; value++) {
        long antibodies = 0;
        for (uint8_t shape : immune.shape_antibody)
            antibodies += shape == value;
        long antigens = 0;
        for (uint8_t shape : immune.shape_antigen)
            antigens += shape == value;
        if (antibodies != 0)
            view_append(view, "AB( %ld ) = %ld\n", value, antibodies);
        if (antigens != 0)
            view_append(view, "AG( %ld ) = %ld\n", value, antigens);
    }
}

// numerator / denominator with one decimal, an exact half going to the even
// digit as the C library prints an exactly held binary value: the hair
// lengths are all eighths of a millimetre.
void append_one_decimal(view_text *view, const char *before, int64_t numerator, int64_t denominator)
{
    const int64_t scaled = numerator * 10;
    int64_t tenths = scaled / denominator;
    const int64_t rest = scaled % denominator;
    if (rest * 2 > denominator || (rest * 2 == denominator && (tenths & 1) != 0))
        tenths++;
    view_append(view, "%s%lld.%lld mm\n", before, static_cast<long long>(tenths / 10),
                static_cast<long long>(tenths % 10));
}

void write_appearance(Simulation *, const char *, being *local, view_text *view)
{
    const genome &g = local->constant.genetics;
    const int32_t height = local->delta.height * 2000 / 65535;
    view_append(view, "Height: %d.%03d m\n", height / 1000, height % 1000);
    view_append(view, "Mass: %d.%02d Kg\n", local->delta.mass / 100, local->delta.mass % 100);
    const int32_t fat = social_body_fat(local);
    view_append(view, "Body fat: %d.%02d Kg\n", fat / 100, fat % 100);
    append_one_decimal(view, "Hair length: ", genetics_gene_at(g, {3, 6, 2, 8, 3, 6, 3, 4}) * 100, 160);
    view_append(view, "Pigmentation: %02d\n", genetics_gene_at(g, {2, 14, 3, 0, 2, 14, 2, 4}));
    view_append(view, "Body frame: %02d\n", genetics_gene_at(g, {3, 2, 3, 4, 2, 0, 2, 10}));
    view_append(view, "Eye separation: %d.0 mm\n", genetics_gene_at(g, {2, 4, 2, 2, 1, 14, 3, 10}) + 80);
    view_append(view, "Eye color: %02d       Eye shape: %02d\n", genetics_gene_at(g, {3, 0, 2, 12, 2, 4, 2, 12}),
                genetics_gene_at(g, {3, 0, 3, 6, 2, 0, 2, 8}));
    view_append(view, "Nose shape: %02d      Ear shape: %02d\n", genetics_gene_at(g, {2, 6, 2, 8, 2, 10, 2, 14}),
                genetics_gene_at(g, {3, 6, 2, 6, 3, 10, 2, 0}));
    view_append(view, "Eyebrow shape: %02d   Mouth shape: %02d\n", genetics_gene_at(g, {3, 0, 3, 2, 2, 14, 2, 6}),
                genetics_gene_at(g, {3, 0, 2, 8, 2, 14, 3, 12}));
}

void write_genome(Simulation *, const char *, being *local, view_text *view)
{
    for (int32_t strand = 0; strand < 2; strand++) {
        char letters[64];
        genetics_text(local->constant.genetics, strand, letters, sizeof letters);
        for (int32_t i = 0; letters[i] != 0; i++) {
            view_append(view, "%c", letters[i]);
            if (i % 8 == 7)
                view_append(view, "\t");
        }
        view_append(view, "\n");
    }
}

} // namespace

void command_braincode_listing(being *local, command_listing_line line, void *data)
{
    if (local == nullptr || line == nullptr)
        return;
    const uint8_t *own = being_braincode(local);
    const uint8_t *attended = being_attended_braincode(local);
    line(-1, "EXT                                                         INT", data);
    for (int32_t i = 0; i < 22; i++) {
        std::array<char, BRAINCODE_TEXT_SIZE> own_first{}, own_second{}, other_first{}, other_second{};
        braincode_instruction_text_at(own_first.data(), own_first.size(), own, i * 3);
        braincode_instruction_text_at(other_first.data(), other_first.size(), attended, i * 3);
        char text[128];
        if (i < 21) {
            braincode_instruction_text_at(own_second.data(), own_second.size(), own, i * 3 + 66);
            braincode_instruction_text_at(other_second.data(), other_second.size(), attended, i * 3 + 66);
            std::snprintf(text, sizeof text, "%s  %s   %s  %s", own_first.data(), own_second.data(), other_first.data(),
                          other_second.data());
        } else {
            std::snprintf(text, sizeof text, "%s                   %s", own_first.data(), other_first.data());
        }
        line(i, text, data);
    }
}

int32_t command_stats(Simulation *group, const char *argument, command_output output)
{
    return view_run(group, argument, output, nullptr, write_stats);
}

int32_t command_graph(Simulation *group, const char *argument, command_output output)
{
    return view_run(group, argument, output, "Social graph", write_graph);
}

int32_t command_episodic(Simulation *group, const char *argument, command_output output)
{
    return view_run(group, argument, output, "Episodic memory", write_episodic);
}

int32_t command_braincode(Simulation *group, const char *argument, command_output output)
{
    return view_run(group, argument, output, "Braincode", write_braincode);
}

int32_t command_probes(Simulation *group, const char *argument, command_output output)
{
    return view_run(group, argument, output, "Brain probes", write_probes);
}

int32_t command_speech(Simulation *group, const char *argument, command_output output)
{
    return view_run(group, argument, output, "Speech", write_speech);
}

int32_t command_pathogen(Simulation *group, const char *argument, command_output output)
{
    return view_run(group, argument, output, "Pathogen graph", write_pathogen);
}

int32_t command_appearance(Simulation *group, const char *argument, command_output output)
{
    return view_run(group, argument, output, "Appearance", write_appearance);
}

int32_t command_genome(Simulation *group, const char *argument, command_output output)
{
    return view_run(group, argument, output, "Genome", write_genome);
}
