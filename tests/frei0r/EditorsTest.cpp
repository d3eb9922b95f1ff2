// Kdenlive and Shotcut: the panels installed beside the filter describe its parameters as they are, and
// projects as the two editors save them render through melt as tolvar render renders the same values.
#include "tests/frei0r/Filter.h"
#include "tests/frei0r/Tools.h"
#include "toolkit/OutsideProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;
using frei0rtest::Frei0rTools;
using frei0rtest::pixelsOf;
using frei0rtest::tolvarRender;

namespace {

const fs::path kDescriptions = TOLVAR_FREI0R_HOSTS;

std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct ControlFacts {
    std::string kind;
    double min = 0, max = 0, defaultValue = 0;
};

// What the effect module says of each control, through the tool, by key.
std::map<std::string, ControlFacts> controlsOfTheEffect() {
    const auto run = e2e::runTolvar("controls --json");
    EXPECT_EQ(run.status, 0) << run.output;
    std::map<std::string, ControlFacts> facts;
    // A button holds no number: its range and default are null, and it is off until pressed.
    const std::string number = R"re(([-0-9.e+]+|null))re";
    const std::regex row(R"re("key": "([^"]+)", "kind": "([a-z]+)", "min": )re" + number + ", \"max\": " + number +
                         ", \"default\": " + number);
    const auto numberOf = [](const std::string& text) { return text == "null" ? 0.0 : std::stod(text); };
    for (std::sregex_iterator at(run.output.begin(), run.output.end(), row), end; at != end; ++at)
        facts[(*at)[1]] = {(*at)[2], numberOf((*at)[3]), numberOf((*at)[4]), numberOf((*at)[5])};
    return facts;
}

// The filter's name for each parameter number.
std::map<std::string, std::pair<std::string, int>> parametersOfTheFilter() {
    const auto& module = frei0rtest::FilterModule::get();
    std::map<std::string, std::pair<std::string, int>> byNumber;
    for (int index = 0; index < module.parameterCount(); ++index) {
        f0r_param_info_t info{};
        module.paramInfo(&info, index);
        byNumber[std::to_string(index)] = {info.name, info.type};
    }
    return byNumber;
}

struct Described {
    std::string type, number, key;
    std::map<std::string, std::string> attributes;
};

std::vector<Described> kdenliveParameters() {
    const std::string xml = readAll(kDescriptions / "kdenlive/frei0r_tolvar_color.xml");
    std::vector<Described> all;
    const std::regex parameter(
        R"re(<parameter ([^>]*?)/?>(?:\s*<paramlistdisplay>[^<]*</paramlistdisplay>)?(?:\s*<name>([^<]*)</name>)?)re");
    const std::regex attribute(R"re(([a-z]+)="([^"]*)")re");
    for (std::sregex_iterator at(xml.begin(), xml.end(), parameter), end; at != end; ++at) {
        Described described;
        const std::string attributes = (*at)[1];
        for (std::sregex_iterator a(attributes.begin(), attributes.end(), attribute), none; a != none; ++a)
            described.attributes[(*a)[1]] = (*a)[2];
        described.type = described.attributes["type"];
        described.number = described.attributes["name"];
        described.key = (*at)[2];
        all.push_back(described);
    }
    return all;
}

}  // namespace

// Every control parameter of the filter is described once, by number, with the effect's own range and
// default and its kind; the grade is a file field under the name MLT resolves, the units are the controls'.
TEST(EditorDescriptions, MatchTheFiltersParametersAndTheEffectsControls) {
    const auto filter = parametersOfTheFilter();
    const auto effect = controlsOfTheEffect();
    const auto described = kdenliveParameters();
    std::set<std::string> numbers;
    for (const Described& d : described) {
        if (d.number == "units") {
            EXPECT_EQ(d.type, "fixed");
            EXPECT_EQ(d.attributes.at("default"), "1");  // the controls' units, as a number Kdenlive passes on
            continue;
        }
        if (d.number == "resource") {
            EXPECT_EQ(d.type, "url");
            EXPECT_NE(d.attributes.at("filter").find("*.grade"), std::string::npos);
            continue;
        }
        if (d.type == "url") {  // the LUTs as files
            ASSERT_EQ(filter.count(d.number), 1u) << d.number;
            EXPECT_EQ(filter.at(d.number).first, d.key);
            EXPECT_EQ(filter.at(d.number).second, F0R_PARAM_STRING) << d.key;
            EXPECT_NE(d.attributes.at("filter").find("*.cube"), std::string::npos);
            continue;
        }
        ASSERT_EQ(filter.count(d.number), 1u) << d.number;
        EXPECT_TRUE(numbers.insert(d.number).second) << d.number << " is described twice";
        const auto& [name, type] = filter.at(d.number);
        EXPECT_EQ(d.key, name) << d.number;
        ASSERT_EQ(effect.count(name), 1u) << name;
        const ControlFacts& facts = effect.at(name);
        EXPECT_EQ(std::stod(d.attributes.at("default")), facts.defaultValue) << name;
        if (facts.kind == "checkbox" || facts.kind == "button") {
            EXPECT_EQ(d.type, "bool") << name;
            EXPECT_EQ(type, F0R_PARAM_BOOL) << name;
        } else if (facts.kind == "popup") {
            EXPECT_EQ(d.type, "list") << name;
            EXPECT_EQ(d.attributes.at("paramlist"), "1;2;3") << name;
        } else {
            EXPECT_TRUE(d.type == "animated" || d.type == "constant") << name << ": " << d.type;
            EXPECT_EQ(std::stod(d.attributes.at("min")), facts.min) << name;
            EXPECT_EQ(std::stod(d.attributes.at("max")), facts.max) << name;
        }
    }
    const auto numbered = std::count_if(filter.begin(), filter.end(),
                                        [](const auto& entry) { return entry.second.second != F0R_PARAM_STRING; });
    EXPECT_EQ(static_cast<long>(numbers.size()), numbered);
    const auto urls = std::count_if(described.begin(), described.end(), [](const Described& d) { return d.type == "url"; });
    EXPECT_EQ(urls, 3);  // the grade and two LUTs

    // Shotcut: every keyframed slider in the metadata with the effect's range, every control in the panel,
    // which says units=control and sets the grade as resource.
    const std::string meta = readAll(kDescriptions / "shotcut/tolvar_color/meta.qml");
    const std::string panel = readAll(kDescriptions / "shotcut/tolvar_color/ui.qml");
    EXPECT_NE(meta.find("mlt_service: 'frei0r.tolvar_color'"), std::string::npos);
    EXPECT_NE(panel.find("filter.set('units', 'control')"), std::string::npos);
    EXPECT_NE(panel.find("filter.set('resource', gradeFile.filePath)"), std::string::npos);
    for (const Described& d : described) {
        if (d.type != "url") continue;
        EXPECT_NE(panel.find("filter.set('" + d.number + "', ''"), std::string::npos) << d.key;
    }
    const std::regex keyframed(R"re(name: qsTr\('([^']+)'\)\s*property: '([0-9]+)'\s*isCurve: true\s*)re"
                               R"re(minimum: ([-0-9.e+]+)\s*maximum: ([-0-9.e+]+))re");
    int keyframedCount = 0;
    for (std::sregex_iterator at(meta.begin(), meta.end(), keyframed), end; at != end; ++at, ++keyframedCount) {
        const std::string name = (*at)[1];
        EXPECT_EQ(filter.at((*at)[2]).first, name);
        EXPECT_EQ(std::stod((*at)[3]), effect.at(name).min) << name;
        EXPECT_EQ(std::stod((*at)[4]), effect.at(name).max) << name;
    }
    EXPECT_EQ(keyframedCount, std::count_if(described.begin(), described.end(),
                                            [](const Described& d) { return d.type == "animated"; }));
    for (const std::string& number : numbers) {
        if (filter.at(number).first == "Key Reset") continue;  // a press the panel does not keep
        EXPECT_NE(panel.find("'" + number + "', "), std::string::npos) << filter.at(number).first;
    }
}

namespace {

// A project of three frames of one picture with the filter, as MLT XML.
std::string project(const std::string& root, int width, int height, const std::string& filterProperties) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mlt LC_NUMERIC=\"C\" version=\"7.12.0\" root=\"" << root
        << "\" producer=\"main_bin\">\n"
        << "  <profile description=\"frame\" width=\"" << width << "\" height=\"" << height
        << "\" progressive=\"1\" sample_aspect_num=\"1\" sample_aspect_den=\"1\" display_aspect_num=\"" << width
        << "\" display_aspect_den=\"" << height
        << "\" frame_rate_num=\"25\" frame_rate_den=\"1\" colorspace=\"709\"/>\n"
        << "  <producer id=\"clip\" in=\"0\" out=\"2\">\n    <property name=\"resource\">in.ppm</property>\n"
        << "    <property name=\"mlt_service\">avformat</property>\n  </producer>\n"
        << "  <playlist id=\"main_bin\">\n    <entry producer=\"clip\" in=\"0\" out=\"2\">\n"
        << "      <filter id=\"filter0\">\n        <property name=\"mlt_service\">frei0r.tolvar_color</property>\n"
        << filterProperties << "      </filter>\n    </entry>\n  </playlist>\n</mlt>\n";
    return xml.str();
}

std::string property(const std::string& name, const std::string& value) {
    return "        <property name=\"" + name + "\">" + value + "</property>\n";
}

}  // namespace

// Kdenlive saves every parameter its description lists (tests/data/frei0r/kdenlive-filter.xml, as Kdenlive
// saved it), at its default where untouched; Shotcut saves what its panel set. Rendered from another working
// folder, frame by frame, with the grade relative to the project's root and Exposure keyframed through its
// default: in Kdenlive's project between two keyframes, in Shotcut's from the first frame on, where only the
// project's holding it says the default was asked for.
TEST_F(Frei0rTools, MeltRendersKdenliveAndShotcutProjectsAsTolvarRenderDoes) {
    const fs::path root = folder / "project folder";
    fs::create_directories(root);
    const int width = 24, height = 14;
    frame("project folder/in.ppm", width, height);
    const std::string grade = write("project folder/look.grade", "Exposure=1\nContrast=25\nVignette Amount=-1\n");

    // The filter's properties as Kdenlive saved them (every parameter, keyframes as times), the grade relative
    // to the project's root, Exposure keyframed through its default and Tint set.
    std::string kdenlive;
    const std::regex saved(R"re(<property name="([^"]+)"(?:/>|>([^<]*)</property>))re");
    const std::string fixture = readAll(fs::path(TOLVAR_TEST_DATA) / "frei0r/kdenlive-filter.xml");
    for (std::sregex_iterator at(fixture.begin(), fixture.end(), saved), end; at != end; ++at) {
        const std::string name = (*at)[1];
        if (name == "mlt_service") continue;  // the project writes it
        if (name == "resource") kdenlive += property("resource", "look.grade");
        else if (name == "5") kdenlive += property("5", "00:00:00.000=-0.5;00:00:00.040=0;00:00:00.080=0.5");
        else if (name == "3") kdenlive += property("3", "00:00:00.000=15");  // Tint
        else kdenlive += property(name, (*at)[2]);
    }
    ASSERT_NE(kdenlive.find("<property name=\"units\">1</property>"), std::string::npos) << fixture;
    const std::string shotcut = property("shotcut:filter", "tolvar_color") + property("units", "control") +
                                property("resource", grade) + property("5", "0=0;1=0.5;2=0") + property("3", "15");

    struct Project {
        const char* editor;
        std::string properties;
        const char* exposures[3];  // frame by frame
    };
    const Project projects[] = {{"kdenlive", kdenlive, {"-0.5", "0", "0.5"}}, {"shotcut", shotcut, {"0", "0.5", "0"}}};
    for (const auto& [editor, properties, exposures] : projects) {
        const std::string file = write(std::string("project folder/") + editor + ".mlt",
                                       project(root.string(), width, height, properties));
        const fs::path frames = folder / editor;
        fs::create_directories(frames);
        const auto run = frei0rtest::runBounded("cd / && " + withFilter("melt -quiet '" + file + "' -consumer 'avformat:" +
                                                                        (frames / "%d.ppm").string() + "' vcodec=ppm"));
        ASSERT_EQ(run.status, 0) << run.output;
        for (int index = 0; index < 3; ++index) {
            const std::string expected = at(std::string(editor) + "-tolvar.ppm");
            tolvarRender("'" + (root / "in.ppm").string() + "' '" + expected + "' --grade '" + grade +
                         "' --set Tint=15 --set Exposure=" + exposures[index]);
            EXPECT_TRUE(pixelsOf((frames / (std::to_string(index + 1) + ".ppm")).string()) == pixelsOf(expected))
                << editor << " frame " << index << "\n" << run.output;
        }
    }
}

namespace {

// A picture of a panel holds text, fields and switches; an editor that could not build it shows a plain area.
size_t coloursIn(const std::string& rawRgb) {
    std::set<uint32_t> colours;
    for (size_t at = 0; at + 2 < rawRgb.size(); at += 3)
        colours.insert(static_cast<uint8_t>(rawRgb[at]) << 16 | static_cast<uint8_t>(rawRgb[at + 1]) << 8 |
                       static_cast<uint8_t>(rawRgb[at + 2]));
    return colours.size();
}

}  // namespace

// Each editor started under Xvfb on a project holding the filter, the filter's panel opened with the mouse
// as a user opens it: the panel shows (tests/frei0r/editor-panel.sh; the picture stays as panel.png).
TEST_F(Frei0rTools, KdenliveAndShotcutShowTheFiltersPanelUnderXvfb) {
    for (const char* tool : {"Xvfb", "xdotool", "ffmpeg"})
        if (!tolvartool::findProgram(tool)) GTEST_SKIP() << tool << " is not installed";
    if (!tolvartool::findProgram("shotcut") && !tolvartool::findProgram("kdenlive"))
        GTEST_SKIP() << "neither Kdenlive nor Shotcut is installed (scripts/setup leaves the editors out)";
    const auto clip = frei0rtest::runBounded("ffmpeg -v error -y -f lavfi -i testsrc2=size=640x360:rate=25 -t 2 "
                                             "-pix_fmt yuv420p '" + at("clip.mp4") + "'");
    ASSERT_EQ(clip.status, 0) << clip.output;
    const std::string grade = write("look.grade", "Exposure=0.4\nContrast=30\nVignette Amount=-1\n");
    const std::string filter = property("mlt_service", "frei0r.tolvar_color") + property("units", "control") +
                               property("resource", grade);
    const std::string producer = "  <producer id=\"producer0\" in=\"0\" out=\"49\">\n"
                                 "    <property name=\"length\">50</property>\n"
                                 "    <property name=\"resource\">" + at("clip.mp4") + "</property>\n"
                                 "    <property name=\"mlt_service\">avformat</property>\n";
    const std::string shotcut = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mlt LC_NUMERIC=\"C\" version=\"7.12.0\">\n" +
                                producer + "    <filter id=\"filter0\">\n" + property("shotcut:filter", "tolvar_color") +
                                filter + "    </filter>\n  </producer>\n</mlt>\n";
    // Kdenlive's own shape: the bin, a track holding the clip with the effect, and the tractors above it.
    const std::string kdenlive =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<mlt LC_NUMERIC=\"C\" producer=\"main_bin\" version=\"7.12.0\">\n"
        " <profile frame_rate_num=\"25\" sample_aspect_num=\"1\" display_aspect_den=\"9\" colorspace=\"709\" "
        "progressive=\"1\" description=\"HD 720p 25 fps\" display_aspect_num=\"16\" frame_rate_den=\"1\" width=\"1280\" "
        "height=\"720\" sample_aspect_den=\"1\"/>\n" + producer + "    <property name=\"kdenlive:id\">2</property>\n"
        "  </producer>\n <playlist id=\"main_bin\">\n  <property name=\"kdenlive:docproperties.version\">1.04</property>\n"
        "  <property name=\"xml_retain\">1</property>\n  <entry producer=\"producer0\" in=\"0\" out=\"49\"/>\n"
        " </playlist>\n <producer id=\"black_track\" in=\"0\" out=\"49\">\n  <property name=\"length\">50</property>\n"
        "  <property name=\"resource\">black</property>\n  <property name=\"mlt_service\">color</property>\n </producer>\n"
        " <playlist id=\"playlist0\">\n  <entry producer=\"producer0\" in=\"0\" out=\"49\">\n"
        "   <property name=\"kdenlive:id\">2</property>\n   <filter id=\"filter0\">\n" +
        property("kdenlive_id", "frei0r.tolvar_color") + filter +
        "   </filter>\n  </entry>\n </playlist>\n <playlist id=\"playlist1\"/>\n"
        " <tractor id=\"tractor0\" in=\"0\" out=\"49\">\n  <track hide=\"audio\" producer=\"playlist0\"/>\n"
        "  <track hide=\"audio\" producer=\"playlist1\"/>\n </tractor>\n"
        " <tractor id=\"tractor1\" global_feed=\"1\" in=\"0\" out=\"49\">\n  <track producer=\"black_track\"/>\n"
        "  <track producer=\"tractor0\"/>\n </tractor>\n</mlt>\n";

    const fs::path module = fs::path(TOLVAR_FREI0R_MODULE).parent_path();
    for (const auto& [editor, text] : {std::pair{"shotcut", shotcut}, std::pair{"kdenlive", kdenlive}}) {
        if (!tolvartool::findProgram(editor)) {
            std::cout << editor << " is not installed: its panel is not looked at\n";
            continue;
        }
        if (editor == std::string("kdenlive") && !tolvartool::findProgram("dbus-run-session")) {
            std::cout << "Kdenlive stops without a session bus, and dbus-run-session is not installed\n";
            continue;
        }
        const fs::path work = folder / editor;
        fs::create_directories(work);
        const std::string project = write(std::string(editor) + (editor == std::string("kdenlive") ? ".kdenlive" : ".mlt"), text);
        const auto run = frei0rtest::runBounded(std::string(TOLVAR_SOURCE_DIR) + "/tests/frei0r/editor-panel.sh " +
                                                    editor + " '" + kDescriptions.string() + "' '" + module.string() +
                                                    "' '" + work.string() + "' '" + project + "'",
                                                std::chrono::seconds(60));
        ASSERT_EQ(run.status, 0) << editor << ": " << run.output;
        EXPECT_GT(coloursIn(readAll(work / "panel.rgb")), 20u) << editor << " shows no panel: see " << (work / "panel.png");
        if (editor == std::string("shotcut")) {
            EXPECT_NE(readAll(work / "editor.log").find("added filter \"Tolvar Color\""), std::string::npos);
        }
    }
}
