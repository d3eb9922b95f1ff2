// Every command's options, read by one table-driven reader: the same messages for an unknown option, a
// missing value, a single option given twice and an argument too many, whichever command reads them.
#pragma once

#include "toolkit/ControlAssignments.h"

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvartool {

struct OptionRule {
    std::string_view name;        // "--width"
    bool takesValue = false;      // the next argument is its value
    bool repeatable = false;      // may be given more than once; every value is kept
    std::string_view alias = {};  // a short spelling, "-q"
};

struct CommandOptions {
    std::string_view command;          // "render", for messages
    std::span<const OptionRule> rules;
    size_t mostArguments = 0;          // arguments that are not options
    std::string_view arguments = {};   // what they are, for the message on one too many: "IN and OUT"
};

struct GivenOptions {
    std::vector<std::pair<std::string_view, std::string>> options;  // rule name and value, in the order given
    std::vector<std::string> arguments;

    bool has(std::string_view name) const;
};

// Throws std::invalid_argument with one sentence on the first argument at fault. An argument that starts
// with '-' is an option unless it is a number ("-1" is an argument, for the command to judge).
GivenOptions readOptions(const std::vector<std::string>& args, const CommandOptions& command);

// A --set (or --probe) value as a control assignment; the same refusal for every command.
Assignment assignmentOption(std::string_view option, const std::string& text);

}  // namespace tolvartool
