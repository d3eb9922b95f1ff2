// One grading session: a picture (or a sequence's frames, one grade for them all) and the effect loaded into
// our own host, whose controls the page changes.
// Every call that reaches the effect is serialised, since a host talks to an effect from one thread at a time.
#pragma once

#include "hostsim/Host.h"
#include "hostsim/HostRender.h"
#include "toolkit/ControlAssignments.h"
#include "toolkit/Picture.h"
#include "webgrade/Frames.h"
#include "webgrade/Resample.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace webgrade {

// The width, in panel units, at which the page shows the effect's custom controls.
constexpr int kPanelWidth = 320;

// What the scopes beside a graded preview measure.
enum class ScopesOf {
    None,
    Shown,       // the picture sent
    ShownAlone,  // the part sent, rendered again without the comparison view the effect draws into it
    Frame,       // the whole frame, reduced, without the comparison view
};

struct PreviewPicture {
    std::string rgba;  // 8-bit RGBA rows, top row first, as a canvas's ImageData holds them
    int width = 0, height = 0;
    std::string scopeRgba;  // what the scopes measure, when it is not `rgba`
    int scopeWidth = 0, scopeHeight = 0;
    bool alpha = false;  // the picture has an alpha of its own; else every alpha is opaque
    double milliseconds = 0;  // the effect's render alone; 0 for the picture before the grade
};

enum class Gesture { Down, Drag, Up };

// One pixel of the full picture before and after the grade, as the picture holds it: 0..255 for an 8-bit
// picture, else the float the effect renders (16-bit pictures are rendered as float, 0..1).
struct PixelValues {
    int depth = 8;  // the picture's bits a sample: 8, 16 or 32 (float)
    double before[3] = {0, 0, 0};
    double after[3] = {0, 0, 0};
};

// A face the effect's face finder found: its box in fractions of the picture's width and height, from the
// top-left corner.
struct FaceBox {
    double x = 0, y = 0, width = 0, height = 0;
};

struct GestureAnswer {
    bool wantsDrags = false;  // the effect asked for the drags that follow the click
    bool changed = false;     // some control's value changed
};

class Session {
public:
    // The grade's assignments are applied as tolvar render applies them; throws with one sentence on the
    // first at fault.
    Session(Frames& frames, const std::vector<tolvartool::Assignment>& grade);

    const Frames& frames() const { return frames_; }
    // Grows with every change of the grade.
    uint64_t revision();
    // The grade at this revision was written to its file; valuesJson says "unsaved" while it is not the current one.
    void markSaved(uint64_t revision);
    bool unsaved();

    // Every control as the page lays it out: kind, shown name, range, choices, group nesting.
    std::string controlsJson();
    // What changes: values (a colour as "RRGGBB"), hidden controls, custom controls' heights and looks (a
    // look changes when what the control shows may have), undo and redo, the revision.
    std::string valuesJson();

    // A control set from the page, then handled as a host hands the effect a user's change; false with a
    // sentence when the key or the value is refused (nothing changes then).
    // `gesture` names the user's gesture the change belongs to (a slider's drag): the changes of one gesture,
    // one after another, are one step to undo. Empty: a step of its own.
    bool set(const std::string& key, const std::string& value, std::string& error, const std::string& gesture = {});

    // A colour picked into a swatch control (the HSL key's and the curve selectors'), handed to the effect as a
    // host hands it a picked colour; false when the key names no shown swatch.
    bool pickColor(const std::string& key, uint8_t red, uint8_t green, uint8_t blue);
    // The colour of the frame as it came, at pixel (x, y) of the full picture, picked into a swatch; false when
    // the key names no shown swatch or the point lies outside the picture. Throws FrameRefused.
    // `area` (1, 3 or 5) is the side of the square around the point whose colours are averaged, within the picture.
    // `afterPrimaries` takes the colour as the HSL key sees it: after the primary corrections, before the
    // key's own correction.
    bool pickFromPicture(const std::string& key, long frame, int x, int y, int area = 1, bool afterPrimaries = false);
    // The same pick averaged over the columns x0..x1 and rows y0..y1 of the full picture (a face's box);
    // false when the box is empty or not inside the picture.
    bool pickFromBox(const std::string& key, long frame, int x0, int y0, int x1, int y1, bool afterPrimaries = false);

    // The page as the companion of the effect it runs, through the companion's files in `folder` (the cache
    // folder the effect works in). The instance key is the "Snapshot" value the page's renders carry, as a
    // host's companion names an instance: the grade's own when it sets one, else one of the session's own.
    double instanceKey();
    // The frame as graded rendered at full size while the live file asks for reference picture `number`, which
    // the effect captures from the rendered frame; false when the effect wrote none. Throws FrameRefused.
    bool captureReference(const std::filesystem::path& folder, long frame, long long number);
    // Likewise snapshot set `number` of the frame as it comes, with a look preview through LUT `look` (none
    // when negative); false when the effect wrote none.
    bool captureSnapshots(const std::filesystem::path& folder, long frame, long long number, long long look);
    // The faces the effect's face finder sees in the frame as it came (at most 16); throws when it gives no
    // answer.
    std::vector<FaceBox> findFaces(const std::filesystem::path& folder, long frame);

    // The custom control at this host index drawn by the effect, kPanelWidth units wide at `scale` device
    // pixels per unit; nothing when the index names no shown custom control.
    std::optional<std::string> drawCustom(int index, float scale);
    // A mouse gesture on a custom control at (x, y) panel units from its top-left corner: the click
    // (clicks 2 for a double click, command with Command/Control held), its drags, and the release.
    // Each page's gesture is its own (`page` names it): one page's click does not end another's drag.
    std::optional<GestureAnswer> gesture(Gesture kind, int index, int x, int y, int clicks, bool command,
                                         const std::string& page = {});

    // A button control pressed, handed to the effect as a host hands it a click on the button; false when
    // the key names no shown button. What the effect changes is one step to undo.
    bool press(const std::string& key);

    void reset();
    // Every control back to its default, then the grade file's text (named `name` in an error) applied as
    // tolvar render applies it: one step to undo. False with a sentence, and nothing changed, when it is refused.
    bool applyGrade(const std::string& text, const std::string& name, std::string& error);
    bool undo();
    bool redo();

    // Every numeric control that differs from its default, as a grade file tolvar render reads, under a
    // comment line holding the title with its control bytes and bytes that are not UTF-8 escaped.
    std::string gradeText(const std::string& title);

    // The frame fitted into maxWidth x maxHeight (never enlarged), graded or as it came. `stillWanted` is
    // asked before the frame is read and before the render starts; nothing is done once it says no. Throws
    // FrameRefused for a frame that cannot be shown.
    // `crop` shows that region of the frame in place of the whole; a region at full resolution has the very
    // pixels the whole frame rendered at its size has there.
    // `scopesOf` says what the scopes will measure, when that is another picture than the one sent.
    std::optional<PreviewPicture> preview(int maxWidth, int maxHeight, long frame, bool graded,
                                          const std::function<bool()>& stillWanted, std::optional<Region> crop = {},
                                          ScopesOf scopesOf = ScopesOf::None);
    // Pixel (x, y) of the full frame before and after the grade. Throws FrameRefused.
    PixelValues pixel(long frame, int x, int y);

private:
    using Values = std::vector<PF_ParamDef>;
    Values values() { return host_.params(); }
    void restore(const Values& values);
    void resetLocked();
    bool step(std::vector<Values>& from, std::vector<Values>& to);
    void remember(const Values& before, const std::string& gesture = {});
    bool differs(const Values& a, const Values& b) const;
    void afterChange();
    void forgetRecords();
    bool pickLocked(const std::string& key, PF_Pixel color);
    tolvartool::Picture keyInputLocked(const tolvartool::Picture& frame, long time);
    tolvartool::Picture renderedLocked(const tolvartool::Picture& frame, long time, double key);
    PF_Err renderKeyedLocked(hostsim::World& input, hostsim::World& output, const hostsim::RenderCall& call, double key);
    double instanceKeyLocked();
    bool captureLocked(const std::filesystem::path& folder, long frame, const std::string& requests,
                       const std::filesystem::path& answer);
    const PF_ParamDef* shownCustom(int index);
    void findWhatCustomsDrawFrom();
    std::string lookOfLocked(int index);
    PF_Rect frameOf(int index);

    std::mutex mutex_;
    Frames& frames_;
    hostsim::Host host_;
    uint64_t revision_ = 1;
    uint64_t savedRevision_ = 1;
    std::vector<Values> undo_, redo_;
    std::string lastGesture_;   // the gesture whose step is the newest to undo, while it is
    // A page's mouse gesture on a custom control, from its click to its release.
    struct CustomGesture {
        Values start;               // the values before the click
        int index = 0;              // the control clicked
        PF_Point point{};           // where the click was
        bool doubled = false;       // the click was a double click and the mouse has not moved since
    };
    std::map<std::string, CustomGesture> gestures_;

    // The frame at the preview sizes last asked for (pages of several sizes, the picture before the grade and
    // after it share one), newest first, with the buffers its graded previews are rendered into: a slider drag
    // renders into memory already in use rather than fresh pages.
    struct Scaled {
        long frame = 0;
        Region region;  // the part of the frame fitted
        tolvartool::Picture picture;
        std::optional<hostsim::World> world;
        std::optional<hostsim::World> output;
    };
    std::list<Scaled> scaled_;
    Scaled& scaledLocked(std::unique_lock<std::mutex>& lock, long frame, const tolvartool::Picture& source,
                         const Region& region, int width, int height);

    double ownKey_ = 0;               // the instance key while the grade sets none
    // The sections of the panel (first and last index) each custom control is drawn from, by its index.
    std::map<int, std::vector<std::pair<size_t, size_t>>> drawnFrom_;
    std::mutex drawMutex_;                   // one drawing at a time
    std::optional<hostsim::Host> drawHost_;  // draws the custom controls with the values copied from host_
    std::mutex faceMutex_;            // one face request at a time
    std::optional<hostsim::Host> faceHost_;  // a Premiere Pro host, whose effect starts the face finder
};

}  // namespace webgrade
