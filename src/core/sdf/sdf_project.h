// The SDF creator project without its window: the field layout ("name=width" lines) and the
// boundary positions derived from it, ruler clicks, schema files, the project's sections, the
// fixed-width dataset over the SDF file, and the copy of its records into a table by position.
#pragma once

#include "core/datasources/data_source.h"
#include "core/interaction.h"
#include "core/string_holder.h"
#include "engine/text/fixed_width_text_dataset.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vellum::core {

inline constexpr const char *kSdfValuesSection = "SDFValues";
inline constexpr const char *kSdfLayoutSection = "SDFValList";
inline constexpr const char *kSchemaFileSection = "SchFileSource";
inline constexpr const char *kSchemaFileKey = "SchFileN";

// The settings of the window kept in SDFValues, with their defaults.
struct SdfOptions {
    std::string fileName; // the SDF file with its folder (key EditFileN)
    bool trimSpace = false;
    int maxCharColumns = 1024; // 256 .. 262136
    int gutterDigits = 3;      // 3 .. 12
    bool gutterLeadingZeros = false;
};

// The width of a layout line: the number after its first "="; blank or missing gives 0, a
// text that is no number raises core::Error.
int LayoutWidth(const std::string &line);
// The name of a layout line: the text before its first "=".
std::string LayoutName(const std::string &line);

// The text of an SDF file as the window shows it: at most maxLines lines, each cut after
// maxColumns characters, in UTF-8 (a file that is not valid UTF-8 is read in the ANSI code
// page). Raises engine::Error naming the file when it cannot be read.
std::string ReadSdfPreview(const std::string &path, int maxLines, int maxColumns);

// The field lines of a schema file (those whose width is above 0) appended to lines. A width
// that is no number raises core::Error naming the file and the line; the lines read before it
// stay appended.
void ReadSchemaLines(const std::string &path, std::vector<std::string> &lines);

class SdfProject {
public:
    // The project's holder (not owned) keeps the stored sections.
    explicit SdfProject(TStringHolder &holder);

    TStringHolder &Holder() { return m_holder; }
    SdfOptions Options;

    // The layout, one "name=width" line per field, in field order.
    const std::vector<std::string> &Layout() const { return m_layout; }
    void SetLayout(std::vector<std::string> layout);
    // The field ends (character columns from 1) in layout order; zeros beyond the layout. The
    // array never shrinks and holds at least two elements.
    const std::vector<int> &Positions() const { return m_positions; }
    // The positions greater than 0, ascending.
    std::vector<int> Boundaries() const;

    // A layout item typed by the user: an item with the same name (ignoring case) is replaced,
    // otherwise the text is appended. Blank texts change nothing; false then.
    bool AddLayoutItem(const std::string &text);
    void DeleteLayoutItem(std::size_t index);
    void ClearLayout();

    // A click on the ruler at a character column (from 1): a boundary there is removed,
    // otherwise one is added; the layout is rebuilt as Field1, Field2, ... from the boundaries.
    void ClickRuler(int column);
    // A boundary dragged from one column to another; the fields are named anew as by a click.
    void MoveBoundary(int fromColumn, int toColumn);

    // Reads a schema file into the layout (emptied first): every line whose width is above 0.
    // A width that is no number raises core::Error naming the file and the line, keeping the
    // lines read before it. The file becomes the project's schema source (SchFileSource).
    void LoadSchemaFile(const std::string &path);
    // The schema file of SchFileSource; empty when the schema comes from a database.
    std::string SchemaFile() const;
    void ForgetSchemaFile();
    // Writes the layout lines as a schema file (through a temporary file and a rename).
    void SaveSchemaFile(const std::string &path) const;
    // The layout from a dataset's fields: for a table the engine's field list (a date field
    // "D" gives 8 characters), for other datasets the field size or, when 0, its data size.
    void LayoutFromDataset(const engine::Dataset &dataset, bool isTable);

    // SDFValues and SDFValList, read (missing keys take the defaults, blank lines are dropped)
    // and written (both sections cleared first).
    void LoadSections();
    void SaveSections();

    // The fixed-width dataset over the SDF file ("FFTB").
    engine::TFixedFormatDataSet &DataSet() { return m_dataset; }
    // Closes the dataset, gives it the layout, the file and the trimming, and opens it when
    // the file name is not blank and the layout is not empty. True when it is open.
    bool OpenDataSet();
    void CloseDataSet();

    // Offers to empty the schema dataset (the user confirms); true when it was emptied.
    static bool OfferEmpty(DataSource &target, Interaction &interaction);
    // Appends every record of the open fixed-width dataset to target, field i into field i
    // while both have one. A value that does not fit asks Yes (go on), Abort (end the copy
    // silently with core::Abort; posted records stay) or Yes to all. Returns the records
    // appended. Progress is told per record; Stop() during the copy (or from its first
    // progress notice) ends the walk after the current record.
    std::int64_t CopyToDataset(engine::Dataset &target, Interaction &interaction);
    std::function<void(std::int64_t position, std::int64_t count)> OnProgress;
    void Stop() { m_stop = true; }

private:
    void RecomputePositions();
    void LayoutFromBoundaries(std::vector<int> boundaries);

    TStringHolder &m_holder;
    std::vector<std::string> m_layout;
    std::vector<int> m_positions{0, 0};
    engine::TFixedFormatDataSet m_dataset;
    bool m_stop = false;
};

} // namespace vellum::core
