// The grading page's web server: loopback only, behind the session's token (see Access.h), no headers that
// let another origin read an answer.
#pragma once

#include "webgrade/Access.h"
#include "webgrade/GuardedHttp.h"
#include "webgrade/NewestWins.h"
#include "webgrade/Session.h"

#include <httplib.h>
#include <nlohmann/json_fwd.hpp>

#include <map>
#include <memory>
#include <string>

namespace webgrade {

// Where the page's Save and Export write; fixed when the tool starts, never named by a request.
struct Outputs {
    std::string picture;     // the picture being graded, as tolvar render reads it
    std::string grade;       // Save writes the grade file here
    std::string exported;    // Export renders the full picture here
    std::string lutFolder;   // the folder of numbered LUT files, or empty
    std::string tool;        // this program, to export through its own render command
};

class Server {
public:
    Server(Session& session, Outputs outputs);

    // Binds 127.0.0.1:port (0: a free port the system picks) for this server alone; false when the port
    // cannot be had.
    bool bind(int port);
    const Access& access() const { return *access_; }
    // Serves until stop() is called from another thread.
    void run();
    void stop();
    // The grade changed since the page last saved it (or since the start, when it never did).
    bool unsaved();

private:
    void route(const httplib::Request& request, httplib::Response& response, const std::string& rest);
    void answerPreview(const httplib::Request& request, httplib::Response& response);
    void answerPickFromPicture(const httplib::Request& request, httplib::Response& response);
    std::optional<long> frameParam(const httplib::Request& request) const;
    std::string framesText() const;
    void answerCustom(const httplib::Request& request, httplib::Response& response);
    void answerGesture(const httplib::Request& request, httplib::Response& response);
    void answerSave(httplib::Response& response);
    void answerExport(httplib::Response& response);
    std::map<long long, std::string> lutFiles() const;
    std::string unknownLut(const std::string& key, const std::string& value) const;
    nlohmann::ordered_json lutsJson() const;

    Session& session_;
    Outputs outputs_;
    GuardedHttp http_;
    std::unique_ptr<Access> access_;
    NewestWins newest_;
    std::mutex fileMutex_;  // one Save or Export at a time
};

}  // namespace webgrade
