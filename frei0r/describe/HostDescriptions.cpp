/*
 * Turns the filter's list of control parameters into three texts: a Kdenlive effect in XML, and
 * Shotcut's metadata and panel in QML. All three walk the groups that panelGroups() builds, and
 * name a parameter by its place in the list, counted from 1, so the order of that list is part of
 * what saved projects rely on. The two panels also take their file fields from fileFields().
 * Nothing is kept between calls: each function builds its text in local streams and returns it,
 * and writing the files is left to the caller.
 */
#include "frei0r/describe/HostDescriptions.h"

#include "frei0r/Parameters.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <sstream>
#include <vector>

namespace tolvar::frei0r {

namespace {

// Kdenlive's tag and id and Shotcut's mlt_service must all be this same text, as it is how both
// editors ask MLT for the filter.
constexpr const char* kService = "frei0r.tolvar_color";
constexpr const char* kGradeFilter = "*.grade";

// Ten significant digits without trailing zeros: 1.0 gives "1" and 0.25 gives "0.25". The program
// sets no locale, so the decimal mark is a point, as XML marked LC_NUMERIC="C" and JavaScript both
// need. The longest result, with sign and exponent, is well within 32 characters.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Goes through the source text once, so the ampersand of an entity just added is not escaped
// again. Apostrophes stay as they are, which is enough because the attributes written here stand
// in double quotes.
std::string xmlEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// A JavaScript string in single quotes.
std::string quoted(const std::string& text) {
    // The backslash is escaped as well as the quote; otherwise a text ending in a backslash would
    // swallow the closing quote. The text it's becomes 'it\'s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// The parameter's number, which MLT reads before its name: a project saved from a generic panel holds the
// numbers, and a name would lose to them.
std::string property(int index) { return std::to_string(index); }

// The index counts from 1, as property() writes it. The pointer refers to an entry of
// controlParameters() and is no copy, so that list must stay in place while the groups are in use.
struct Indexed {
    int index;
    const ControlParameter* parameter;
};

// The groups in the panel's order: the grade file and the LUTs first, then the effect's own order.
std::vector<std::pair<std::string, std::vector<Indexed>>> panelGroups() {
    std::vector<std::pair<std::string, std::vector<Indexed>>> groups;
    const auto& parameters = controlParameters();
    for (size_t i = 0; i < parameters.size(); ++i) {
        const ControlParameter& parameter = parameters[i];
        // A new group starts wherever the group's name differs from the one before. Parameters of
        // one group must therefore stand together in the list; if they were split up, the panel
        // would show the same heading twice.
        if (groups.empty() || groups.back().first != parameter.group) groups.push_back({parameter.group, {}});
        // The number is fixed here, before the groups are moved, so reordering the panel never
        // changes which parameter a control sets. The first entry of the list becomes property 1.
        groups.back().second.push_back({static_cast<int>(i) + 1, &parameter});
    }
    // The stable form keeps the other groups in their order: A, Effect, B becomes Effect, A, B.
    std::stable_partition(groups.begin(), groups.end(), [](const auto& group) { return group.first == "Effect"; });
    return groups;
}

// The explanation a panel shows, in the units its slider shows.
std::string comment(const ControlParameter& parameter) {
    // The cases are tried in order, and Key Reset comes first so that it gets its own words
    // whatever kind it is. A popup's default counts from 1, so a default of 2 names choices[1];
    // at() throws when the default fits no choice, which makes the whole run fail instead of
    // writing a wrong text.
    std::string range;
    if (parameter.key == "Key Reset")
        range = "on resets the key";
    else if (parameter.isSwitch())
        range = std::string("on or off, default ") + (parameter.defaultValue != 0 ? "on" : "off");
    else if (parameter.kind == ControlKind::Popup)
        range = "default " + parameter.choices.at(static_cast<size_t>(parameter.defaultValue) - 1);
    else
        range = number(parameter.lowest) + " to " + number(parameter.highest) + ", default " +
                number(parameter.defaultValue);
    // Added to the range found above, because these two hold a number that stands for a file,
    // which the bare range would not tell.
    if (parameter.key == "Input LUT" || parameter.key == "Look") range += "; the number of a .lut file, 0 for none";
    return parameter.group + ": " + range;
}

// The panels' file fields: the grade, then the LUTs as files.
struct FileField {
    std::string property;  // the MLT property it sets
    std::string id;        // a name for the panel's items
    std::string label, none, filterLabel, pattern;
};

// The grade is set by its name, the LUT files by their parameter numbers. Both editors show the
// fields in this order.
std::vector<FileField> fileFields() {
    std::vector<FileField> fields = {{kProjectGradeName, "grade", "Grade file", "No grade file", "Grade files",
                                      kGradeFilter}};
    // The ids become lut0, lut1 and so on. The count is there only to keep the panel's item names
    // apart; the number MLT reads comes from lutFileParameter().
    for (size_t which = 0; which < std::size(kLutFileParameters); ++which)
        fields.push_back({property(lutFileParameter(which)), "lut" + std::to_string(which),
                          kLutFileParameters[which].name, std::string("No ") + kLutFileParameters[which].name,
                          "Cube LUT files", "*.cube"});
    return fields;
}

// Switches, popups and whole-number sliders stay fixed over the clip. Both editors ask here, so a
// parameter that is animated in Kdenlive is also listed among Shotcut's keyframes.
bool keyframed(const ControlParameter& parameter) {
    return parameter.kind == ControlKind::Slider && !parameter.wholeNumbers;
}

}  // namespace

// Kdenlive gets no headings: a parameter's group shows only at the start of its comment, and in
// the order of the entries.
std::string kdenliveEffect() {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n<!DOCTYPE kpartgui>\n"
        << "<effect LC_NUMERIC=\"C\" tag=\"" << kService << "\" id=\"" << kService << "\">\n"
        << "    <name>Tolvar Color</name>\n"
        << "    <description>Colour correction: a grade file and the main controls, in their own units</description>\n"
        << "    <author>Tolvar Color</author>\n"
        // The units as a number: Kdenlive passes a hidden parameter's text on as a number.
        << "    <parameter type=\"fixed\" name=\"" << kUnitsName << "\" default=\"1\"/>\n"
        ;
    // The filter is the pattern, a bar and the label, as in *.grade|Grade files. The empty default
    // means that no file is chosen.
    for (const FileField& field : fileFields())
        xml << "    <parameter type=\"url\" name=\"" << field.property << "\" default=\"\" filter=\"" << field.pattern
            << "|" << field.filterLabel << "\">\n        <name>" << field.label << "</name>\n    </parameter>\n";
    for (const auto& [group, members] : panelGroups()) {
        for (const auto& [index, parameter] : members) {
            const std::string name = xmlEscaped(parameter->key);
            // The name attribute holds the number MLT sets; the words a user sees come from the
            // name element further down.
            const std::string common =
                "name=\"" + property(index) + "\" default=\"" + number(parameter->defaultValue) + "\"";
            if (parameter->isSwitch()) {
                xml << "    <parameter type=\"bool\" " << common << ">\n";
            } else if (parameter->kind == ControlKind::Popup) {
                // Two lists that must keep the same length and order, since Kdenlive pairs them by
                // place. Three choices give the values 1;2;3, and their names joined by commas.
                std::string values, shown;
                for (size_t choice = 0; choice < parameter->choices.size(); ++choice) {
                    values += (choice ? ";" : "") + std::to_string(choice + 1);
                    shown += (choice ? "," : "") + xmlEscaped(parameter->choices[choice]);
                }
                xml << "    <parameter type=\"list\" " << common << " paramlist=\"" << values << "\">\n"
                    << "        <paramlistdisplay>" << shown << "</paramlistdisplay>\n";
            } else {
                // What is left is a slider; its limits and default are in the control's own units,
                // which the fixed units parameter at the top asks for.
                xml << "    <parameter type=\"" << (keyframed(*parameter) ? "animated" : "constant") << "\" " << common
                    << " min=\"" << number(parameter->lowest) << "\" max=\"" << number(parameter->highest)
                    << "\" decimals=\"" << parameter->decimals << "\">\n";
            }
            xml << "        <name>" << name << "</name>\n"
                << "        <comment>" << xmlEscaped(comment(*parameter)) << "</comment>\n"
                << "    </parameter>\n";
        }
    }
    xml << "</effect>\n";
    return xml.str();
}

// Lists only the parameters that can hold keyframes; the others appear in the panel alone.
std::string shotcutMetadata() {
    std::ostringstream qml;
    qml << "import QtQuick 2.0\nimport org.shotcut.qml 1.0\n\nMetadata {\n"
        << "    type: Metadata.Filter\n"
        << "    objectName: 'tolvar_color'\n"  // what a project's shotcut:filter names
        << "    name: qsTr('Tolvar Color')\n"
        << "    keywords: qsTr('color colour correction grade lut look vignette') + ' tolvar'\n"
        << "    mlt_service: '" << kService << "'\n"
        << "    qml: 'ui.qml'\n\n"
        << "    keyframes {\n        parameters: [";
    // Tells whether a comma is due. The loop's position cannot tell, because parameters that are
    // not keyframed are skipped, perhaps the very first.
    bool first = true;
    for (const auto& [group, members] : panelGroups()) {
        for (const auto& [index, parameter] : members) {
            if (!keyframed(*parameter)) continue;
            qml << (first ? "" : ",") << "\n            Parameter {\n"
                << "                name: qsTr(" << quoted(parameter->key) << ")\n"
                << "                property: '" << property(index) << "'\n"
                << "                isCurve: true\n"
                << "                minimum: " << number(parameter->lowest) << "\n"
                << "                maximum: " << number(parameter->highest) << "\n"
                << "            }";
            first = false;
        }
    }
    qml << "\n        ]\n    }\n}\n";
    return qml.str();
}

// One walk over the parameters fills two streams, because each control is needed in two places:
// its items in the grid, and a line in setControls() that reads its value back. A control with the
// first but not the second would not follow the project or the playhead.
std::string shotcutPanel() {
    std::ostringstream controls, reads;
    for (const auto& [group, members] : panelGroups()) {
        // The heading fills a whole row of the three-column grid. Each control after it adds
        // exactly three cells, label, control and undo button; one cell more or less would shift
        // all that follow.
        controls << "\n            Label {\n                text: qsTr(" << quoted(group) << ")\n"
                 << "                font.bold: true\n                Layout.columnSpan: 3\n            }\n";
        for (const auto& [index, parameter] : members) {
            // A QML id cannot start with a digit, so parameter 5 gets the id control5 while its
            // property stays 5.
            const std::string id = "control" + property(index), name = property(index);
            const std::string fallback = number(parameter->defaultValue);
            // Left out before its label is written, so that no lone cell stays in the grid.
            if (parameter->key == "Key Reset") continue;  // a press, not a state a panel keeps
            controls << "\n            Label {\n                text: qsTr(" << quoted(parameter->key) << ")\n"
                     << "                Layout.alignment: Qt.AlignRight\n            }\n";
            if (parameter->isSwitch()) {
                // onClicked answers the user's click and not an assignment to checked, so
                // setControls() can set the box without writing to the filter. For the same reason
                // the undo button has to set both the box and the property.
                controls << "\n            CheckBox {\n                id: " << id << "\n"
                         << "                onClicked: filter.set('" << name << "', checked ? 1 : 0)\n            }\n"
                         << "\n            Shotcut.UndoButton {\n                onClicked: { " << id << ".checked = "
                         << (parameter->defaultValue != 0 ? "true" : "false") << "; filter.set('" << name << "', "
                         << fallback << ") }\n            }\n";
                // The value is read as a number, so anything from one half up counts as on.
                reads << "        " << id << ".checked = number('" << name << "', " << fallback << ") >= 0.5\n";
            } else if (parameter->kind == ControlKind::Popup) {
                std::string model;
                for (size_t choice = 0; choice < parameter->choices.size(); ++choice)
                    model += (choice ? ", qsTr(" : "qsTr(") + quoted(parameter->choices[choice]) + ")";
                // The box counts from 0 and the parameter from 1: choosing the third entry, index
                // 2, stores 3, and a default of 3 puts the undo button's index at 2.
                controls << "\n            Shotcut.ComboBox {\n                id: " << id << "\n"
                         << "                model: [" << model << "]\n"
                         << "                onActivated: filter.set('" << name << "', currentIndex + 1)\n"
                         << "            }\n"
                         << "\n            Shotcut.UndoButton {\n                onClicked: { " << id
                         << ".currentIndex = " << number(parameter->defaultValue - 1) << "; filter.set('" << name
                         << "', " << fallback << ") }\n            }\n";
                // Rounded before 1 is taken off, so that the index is whole even when the stored
                // number is not.
                reads << "        " << id << ".currentIndex = Math.round(number('" << name << "', " << fallback
                      << ")) - 1\n";
            } else {
                // Unlike the other two kinds, onValueChanged also fires when setControls() assigns
                // the value; setNumber() ignores it then because of blockUpdate. The undo button
                // relies on the same signal: it only changes the value, and the handler stores it.
                controls << "\n            Shotcut.SliderSpinner {\n                id: " << id << "\n"
                         << "                minimumValue: " << number(parameter->lowest) << "\n"
                         << "                maximumValue: " << number(parameter->highest) << "\n"
                         << "                decimals: " << parameter->decimals << "\n"
                         << "                onValueChanged: setNumber('" << name << "', value)\n            }\n"
                         << "\n            Shotcut.UndoButton {\n                onClicked: " << id << ".value = "
                         << fallback << "\n            }\n";
                reads << "        " << id << ".value = number('" << name << "', " << fallback << ")\n";
            }
        }
    }

    // The file fields end up in three separate places of the panel, so one loop collects them in
    // three streams.
    std::ostringstream fileReads, fileDialogs, fileRows;
    for (const FileField& f : fileFields()) {
        const std::string label = f.id + "Label", file = f.id + "File", dialog = f.id + "Dialog";
        // An empty property is false in JavaScript, so the label then falls back to words such as
        // No grade file.
        fileReads << "        " << label << ".text = filter.get('" << f.property << "') || qsTr(" << quoted(f.none)
                  << ");\n";
        // The dialog gives a URL, which passes through the File item; its filePath is what the
        // filter stores and the label shows. The folder is reported by the panel's signal, for the
        // next dialog to open there.
        fileDialogs << "    Shotcut.File {\n        id: " << file << "\n    }\n\n"
                    << "    FileDialog {\n        id: " << dialog << "\n\n"
                    << "        modality: application.dialogModality\n        selectMultiple: false\n"
                    << "        selectFolder: false\n        folder: settingsOpenPath\n"
                    << "        title: qsTr(" << quoted("Open " + f.label) << ")\n"
                    << "        nameFilters: [qsTr(" << quoted(f.filterLabel) << ") + ' (" << f.pattern
                    << ")', qsTr('All Files') + ' (*)']\n"
                    << "        onAccepted: {\n            " << file << ".url = " << dialog << ".fileUrl;\n"
                    << "            panel.fileOpened(" << file << ".path);\n"
                    << "            filter.set('" << f.property << "', " << file << ".filePath);\n"
                    << "            " << label << ".text = " << file << ".filePath;\n        }\n    }\n\n";
        // Again three cells, to fit the same grid. Undo stores an empty text and sets the label
        // itself.
        fileRows << "            Shotcut.Button {\n                text: qsTr(" << quoted(f.label + "...") << ")\n"
                 << "                Layout.alignment: Qt.AlignRight\n"
                 << "                onClicked: " << dialog << ".open()\n            }\n\n"
                 << "            Label {\n                id: " << label << "\n\n                Layout.fillWidth: true\n"
                 << "                elide: Text.ElideLeft\n            }\n\n"
                 << "            Shotcut.UndoButton {\n                onClicked: { filter.set('" << f.property
                 << "', ''); " << label << ".text = qsTr(" << quoted(f.none) << ") }\n            }\n";
    }

    std::ostringstream qml;
    // blockUpdate starts out true, so sliders that take their first values while the panel loads
    // write nothing to the project. The units are set before the first read, and the reads stand
    // between the two changes of blockUpdate. position() counts from the filter's start: with the
    // producer's in at 100, the filter's in at 130 and the producer at 50, it gives 20. The two
    // Connections read everything again when the filter changes or the playhead moves.
    qml << "import QtQuick 2.12\nimport QtQuick.Controls 2.12\nimport QtQuick.Dialogs 1.2\n"
        << "import QtQuick.Layouts 1.12\nimport Shotcut.Controls 1.0 as Shotcut\n"
        << "import org.shotcut.qml 1.0 as Shotcut\n\n"
        << "Item {\n    id: panel\n\n"
        << "    property bool blockUpdate: true\n"
        << "    property url settingsOpenPath: 'file:///' + settings.openPath\n\n"
        << "    // The file dialog's handler cannot reach the settings itself.\n"
        << "    signal fileOpened(string path)\n\n"
        << "    function position() {\n"
        << "        return Math.max(producer.position - (filter.in - producer.in), 0);\n    }\n\n"
        << "    // The project's value at the playhead, keyframed or not; the default where it holds none.\n"
        << "    function number(name, fallback) {\n"
        << "        return filter.get(name) === '' ? fallback : filter.getDouble(name, position());\n    }\n\n"
        << "    // A keyframed value is set at the playhead, as the Keyframes panel does.\n"
        << "    function setNumber(name, value) {\n        if (blockUpdate)\n            return;\n"
        << "        if (filter.keyframeCount(name) > 0)\n            filter.set(name, value, position());\n"
        << "        else\n            filter.set(name, value);\n    }\n\n"
        << "    function setControls() {\n        blockUpdate = true;\n"
        << fileReads.str() << reads.str() << "        blockUpdate = false;\n    }\n\n"
        << "    width: 420\n    height: 900\n"
        << "    onFileOpened: settings.openPath = path\n"
        << "    Component.onCompleted: {\n        filter.set('" << kUnitsName << "', 'control');\n"
        << "        setControls();\n    }\n\n"
        << fileDialogs.str()
        << "    ScrollView {\n        anchors.fill: parent\n        anchors.margins: 8\n        clip: true\n\n"
        << "        GridLayout {\n            columns: 3\n            width: panel.width - 24\n\n"
        << fileRows.str()
        << controls.str()
        << "        }\n    }\n\n"
        << "    Connections {\n        function onChanged() {\n            setControls();\n        }\n\n"
        << "        target: filter\n    }\n\n"
        << "    Connections {\n        function onPositionChanged() {\n            setControls();\n        }\n\n"
        << "        target: producer\n    }\n}\n";
    return qml.str();
}

}  // namespace tolvar::frei0r
