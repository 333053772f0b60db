// The plot as a file: Cairo's PNG, SVG and PDF surfaces write into memory,
// and the bytes go to the one file writer, so a failed write leaves no half
// picture.
#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "gui/plot.h"
#include "gui/plot_draw.h"
#include "toolkit/error.h"
#include "toolkit/write.h"
#include "universe/history.h"
#include "universe/sim.h"

namespace plot_file {
namespace {

constexpr const char *PLOT_UNIT = "gui/plot";
constexpr size_t MESSAGE_SIZE = 256;

cairo_status_t plot_append(void *closure, const unsigned char *data, unsigned int length)
{
    auto *out = static_cast<std::vector<uint8_t> *>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A vector surface of the page's size, or an image PLOT_PNG_SCALE times as many pixels.
cairo_surface_t *surface_for(int32_t format, std::vector<uint8_t> *out)
{
    switch (format) {
    case PLOT_PNG:
        return cairo_image_surface_create(CAIRO_FORMAT_RGB24, PLOT_WIDTH * PLOT_PNG_SCALE,
                                          PLOT_HEIGHT * PLOT_PNG_SCALE);
    case PLOT_SVG: {
        cairo_surface_t *surface = cairo_svg_surface_create_for_stream(plot_append, out, PLOT_WIDTH, PLOT_HEIGHT);
        cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
        return surface;
    }
    case PLOT_PDF: {
        cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(plot_append, out, PLOT_WIDTH, PLOT_HEIGHT);
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "Quillmoor population history");
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Quillmoor " QUILLMOOR_VERSION_TEXT);
        // Cairo would stamp the real clock's date: the same plot must give the same bytes.
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
        return surface;
    }
    default: return nullptr;
    }
}

int32_t fail(error_log *log, cairo_status_t status, std::vector<uint8_t> *out)
{
    out->clear();
    char message[MESSAGE_SIZE];
    std::snprintf(message, sizeof message, "The plot could not be drawn: %s", cairo_status_to_string(status));
    return error_report(log, message, PLOT_UNIT, __LINE__);
}

// Cairo numbers an SVG's surfaces with a counter of the whole process, so
// the same plot drawn twice would differ: they are numbered afresh, in the
// order they appear, from 1.
void svg_renumber(std::vector<uint8_t> *svg)
{
    constexpr std::string_view word = "surface";
    std::vector<std::string> seen;
    std::vector<uint8_t> out;
    out.reserve(svg->size());
    const std::string_view text(reinterpret_cast<const char *>(svg->data()), svg->size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t found = text.find(word, at);
        size_t digits = found == std::string_view::npos ? text.size() : found + word.size();
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
            digits++;
        if (found == std::string_view::npos || digits == found + word.size()) {
            const size_t end = found == std::string_view::npos ? text.size() : digits;
            out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                       text.begin() + static_cast<std::ptrdiff_t>(end));
            at = end;
            continue;
        }
        const std::string number(text.substr(found + word.size(), digits - found - word.size()));
        size_t index = 0;
        while (index < seen.size() && seen[index] != number)
            index++;
        if (index == seen.size())
            seen.push_back(number);
        const std::string renamed = std::string(word) + std::to_string(index + 1);
        out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                   text.begin() + static_cast<std::ptrdiff_t>(found));
        out.insert(out.end(), renamed.begin(), renamed.end());
        at = digits;
    }
    svg->swap(out);
}

bool ends_with(const char *name, const char *ending)
{
    const size_t length = std::strlen(name);
    const size_t tail = std::strlen(ending);
    if (length <= tail)
        return false;
    for (size_t i = 0; i < tail; i++)
        if (std::tolower(static_cast<unsigned char>(name[length - tail + i])) != ending[i])
            return false;
    return true;
}

} // namespace
} // namespace plot_file

int32_t plot_format_of(const char *name)
{
    if (name == nullptr)
        return -1;
    constexpr std::array<const char *, 3> endings = {".png", ".svg", ".pdf"};
    static_assert(PLOT_PNG == 0 && PLOT_SVG == 1 && PLOT_PDF == 2);
    for (size_t i = 0; i < endings.size(); i++)
        if (plot_file::ends_with(name, endings[i]))
            return static_cast<int32_t>(i);
    return -1;
}

int32_t plot_encode(error_log *log, const plot_source &source, int32_t format, std::vector<uint8_t> *out)
{
    if (out == nullptr || format < PLOT_PNG || format > PLOT_PDF)
        return error_report(log, "The plot has no such format", plot_file::PLOT_UNIT, __LINE__);
    out->clear();
    if (source.rows == nullptr || source.count < 2)
        return error_report(log, "Nothing to plot yet: the history has fewer than two rows; run the world first",
                            plot_file::PLOT_UNIT, __LINE__);
    cairo_surface_t *surface = plot_file::surface_for(format, out);
    cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return plot_file::fail(log, status, out);
    }
    cairo_t *cr = cairo_create(surface);
    if (format == PLOT_PNG)
        cairo_scale(cr, PLOT_PNG_SCALE, PLOT_PNG_SCALE);
    plot_draw(cr, source, PLOT_PAGE_POPULATION, PLOT_WIDTH, PLOT_HEIGHT);
    status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS && format == PLOT_PNG)
        status = cairo_surface_write_to_png_stream(surface, plot_file::plot_append, out);
    // A vector surface writes its last bytes when finished.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return plot_file::fail(log, status, out);
    if (format == PLOT_SVG)
        plot_file::svg_renumber(out);
    return 0;
}

int32_t command_plot(Simulation *group, const char *argument, command_output output)
{
    error_log *log = &group->errors;
    if (argument == nullptr || argument[0] == 0) {
        error_report(log, "A plot needs a file name: plot FILE.png, FILE.svg or FILE.pdf", plot_file::PLOT_UNIT,
                     __LINE__);
        return 0;
    }
    const int32_t format = plot_format_of(argument);
    if (format < 0) {
        char message[plot_file::MESSAGE_SIZE];
        std::snprintf(message, sizeof message, "Cannot plot to %.160s: the name must end in .png, .svg or .pdf",
                      argument);
        error_report(log, message, plot_file::PLOT_UNIT, __LINE__);
        return 0;
    }
    const plot_source source = plot_source_of(group);
    if (source.count < 2) {
        error_report(log, "Nothing to plot yet: the history has fewer than two rows; run the world first",
                     plot_file::PLOT_UNIT, __LINE__);
        return 0;
    }
    std::vector<uint8_t> bytes;
    if (plot_encode(log, source, format, &bytes) != 0 || write_file(log, argument, bytes) != 0)
        return 0;
    command_write_format(output, "Plot of %u rows written to %s", source.count, argument);
    return 0;
}
