// The grading page's web server: loopback only, behind the session's token (see Access.h), no headers that
// let another origin read an answer.
#pragma once

#include "toolkit/NamedFile.h"
#include "webgrade/Access.h"
#include "webgrade/GuardedHttp.h"
#include "webgrade/NewestWins.h"
#include "webgrade/Session.h"

#include <httplib.h>
#include <nlohmann/json_fwd.hpp>

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace webgrade {

// Where the page's Save and Export write; fixed when the tool starts, never named by a request.
struct Outputs {
    std::string picture;     // the picture being graded, as tolvar render reads it
    std::string grade;       // Save writes the grade file here
    std::string exported;    // Export renders the full picture here
    std::string lutFolder;   // the folder of numbered LUT files, or empty
    std::string tool;        // this program, to export through its own render command
    std::string cacheFolder; // where the effect and its companion (the page) exchange files and pictures
    std::string exportNote;  // why Export writes another format than the picture's own, or empty
    // The one picture's file as it was when the page opened it (nothing for a sequence's frames, each read as shown).
    std::optional<tolvartool::FileStamp> pictureStamp;
};

// The program an Export runs, while it runs, so that a stop can end it.
struct RunningChild {
    std::mutex mutex;
    pid_t pid = 0;           // to signal: no longer once it has ended
    bool running = false;    // from its start until it is reaped
    bool stopped = false;    // the server stopped: none starts
    bool cut = false;        // the stop came while one ran
};

class Server {
public:
    Server(Session& session, Outputs outputs);
    // Ends the page's comparison view and takes out its last snapshot set: a host's instance never carries the
    // page's key, so they would only stand in the cache folder.
    ~Server();

    // Binds 127.0.0.1:port (0: a free port the system picks) for this server alone; false when the port
    // cannot be had.
    bool bind(int port);
    const Access& access() const { return *access_; }
    // Serves until stop() is called from another thread. False when a request was still being worked on a
    // moment after the stop (a full-frame pick takes seconds): the process must then end without destroying
    // the server or the session.
    bool run();
    // Stops serving, and ends an Export under way.
    void stop();
    // The stop ended an Export under way, so its picture was not written.
    bool exportCut();
    // The grade changed since the page last saved it (or since the start, when it never did).
    bool unsaved();

private:
    // A path the page asks for, with the method it takes: GET, or (false) any other the server takes.
    struct Route {
        bool get;
        const char* path;
        void (Server::*answer)(const httplib::Request& request, httplib::Response& response);
    };
    static std::span<const Route> routes();
    void route(const httplib::Request& request, httplib::Response& response, const std::string& rest);
    void answerControls(const httplib::Request& request, httplib::Response& response);
    void answerValues(const httplib::Request& request, httplib::Response& response);
    void answerGrade(const httplib::Request& request, httplib::Response& response);
    void answerSet(const httplib::Request& request, httplib::Response& response);
    void answerPick(const httplib::Request& request, httplib::Response& response);
    void answerPress(const httplib::Request& request, httplib::Response& response);
    void answerReset(const httplib::Request& request, httplib::Response& response);
    void answerUndo(const httplib::Request& request, httplib::Response& response);
    void answerRedo(const httplib::Request& request, httplib::Response& response);
    void answerPreview(const httplib::Request& request, httplib::Response& response);
    void answerPixel(const httplib::Request& request, httplib::Response& response);
    void answerPickFromPicture(const httplib::Request& request, httplib::Response& response);
    std::optional<long> frameParam(const httplib::Request& request) const;
    std::string framesText() const;
    void answerCustom(const httplib::Request& request, httplib::Response& response);
    void answerGesture(const httplib::Request& request, httplib::Response& response);
    void answerSave(const httplib::Request& request, httplib::Response& response);
    void answerExport(const httplib::Request& request, httplib::Response& response);
    std::map<long long, std::string> lutFiles() const;
    std::string unknownLut(const std::string& key, const std::string& value) const;
    nlohmann::ordered_json lutsJson() const;
    // The page as the effect's companion: stills, the comparison view, snapshots and faces.
    void answerStills(const httplib::Request& request, httplib::Response& response);
    std::string stillsJson();
    void answerGrabStill(const httplib::Request& request, httplib::Response& response);
    void answerApplyStill(const httplib::Request& request, httplib::Response& response);
    void answerDeleteStill(const httplib::Request& request, httplib::Response& response);
    void answerStillPicture(const httplib::Request& request, httplib::Response& response);
    void answerCompare(const httplib::Request& request, httplib::Response& response);
    void answerSnapshots(const httplib::Request& request, httplib::Response& response);
    void answerSnapshotPicture(const httplib::Request& request, httplib::Response& response);
    void answerFaces(const httplib::Request& request, httplib::Response& response);
    // The scopes of still `number` with at most `columns` columns and the vectorscope at `vectorZoom`, measured
    // once for each version of its file; nothing when there is no such still.
    struct StillScopes {
        std::string bytes, clipped;
        int columns = 0;
        long long pixels = 0;
    };
    std::optional<StillScopes> stillScopes(long long number, int columns, int vectorZoom);

    Session& session_;
    Outputs outputs_;
    GuardedHttp http_;
    std::unique_ptr<Access> access_;
    NewestWins newest_;
    std::mutex fileMutex_;  // one Save or Export at a time
    RunningChild export_;

    // The comparison view the page asked for: still `number` in layout `mode`; number 0 while there is none.
    struct Comparing {
        long long number = 0;
        int mode = 0;
    };
    std::mutex companionMutex_;  // the stills and the comparison file change one request at a time
    Comparing comparing_;
    long long lastSnapshot_ = 0;  // the snapshot set the page shows; 0 before the first
    struct KeptStillScopes {
        long long number = 0;
        int columns = 0, vectorZoom = 0;
        std::optional<tolvartool::FileStamp> stamp;
        StillScopes scopes;
    };
    std::mutex stillScopesMutex_;
    std::optional<KeptStillScopes> keptStillScopes_;  // the last still's scopes measured
};

}  // namespace webgrade
