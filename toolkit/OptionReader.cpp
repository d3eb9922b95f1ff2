/*
 * Walks a command's arguments once, left to right, sorting them into options and plain arguments
 * by the command's table of rules. The first fault ends the walk with an exception, its sentence
 * built from the same table. Values stay text, for later steps such as assignmentOption to parse.
 */
#include "toolkit/OptionReader.h"

#include "grade/NearestNames.h"
#include "toolkit/NumberText.h"

#include <algorithm>
#include <stdexcept>

namespace tolvartool {

namespace {

const OptionRule* ruleNamed(std::string_view arg, std::span<const OptionRule> rules) {
    for (const OptionRule& rule : rules)
        if (arg == rule.name || (!rule.alias.empty() && arg == rule.alias)) return &rule;
    return nullptr;
}

bool looksLikeOption(const std::string& arg) {
    // A lone "-" is too short to be an option. "-2.5" reads whole as a number and is an argument;
    // "-2x" does not and is an option.
    return arg.size() > 1 && arg[0] == '-' && !numberFromText<double>(arg);
}

std::string unknownOption(const std::string& arg, const CommandOptions& command) {
    const std::string help = "see tolvar " + std::string(command.command) + " --help";
    if (command.rules.empty())
        return "tolvar " + std::string(command.command) + " takes no options, not \"" + arg + "\"; " + help;
    // front() below needs at least one name, which the empty table's early return ensures.
    std::vector<std::string> names;
    for (const OptionRule& rule : command.rules) names.emplace_back(rule.name);
    return "unknown option \"" + arg + "\" (the nearest is \"" + tolvar::nearestNames(arg, names, 1).front() +
           "\"); " + help;
}

std::string oneTooMany(const std::string& arg, const CommandOptions& command) {
    if (command.mostArguments == 0)
        return "\"" + arg + "\" is not an option of tolvar " + std::string(command.command);
    static const char* const kOrdinals[] = {"a second", "a third", "a fourth"};
    // At least 1 was allowed here, so this cannot wrap: a limit of 1 gives "a second", 3 "a
    // fourth", 4 "one too many".
    const size_t at = command.mostArguments - 1;
    return std::string(command.arguments) + " at most, and \"" + arg + "\" is " +
           (at < std::size(kOrdinals) ? kOrdinals[at] : "one too many");
}

}  // namespace

bool GivenOptions::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& given) { return given.first == name; });
}

GivenOptions readOptions(const std::vector<std::string>& args, const CommandOptions& command) {
    GivenOptions given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!looksLikeOption(arg)) {
            if (given.arguments.size() == command.mostArguments) throw std::invalid_argument(oneTooMany(arg, command));
            given.arguments.push_back(arg);
            continue;
        }
        const OptionRule* rule = ruleNamed(arg, command.rules);
        if (rule == nullptr) throw std::invalid_argument(unknownOption(arg, command));
        // Compared by the rule's name, so an option and its alias count as the same one.
        if (!rule->repeatable && given.has(rule->name))
            throw std::invalid_argument(std::string(rule->name) + " is given twice; it is taken once");
        std::string value;
        if (rule->takesValue) {
            if (i + 1 == args.size()) throw std::invalid_argument(std::string(rule->name) + " needs a value");
            // Taken whatever it looks like, even with a leading '-', and stepped over by the loop.
            value = args[++i];
        }
        // The name is kept as a view of the rule's text, which must outlive the result.
        given.options.emplace_back(rule->name, std::move(value));
    }
    return given;
}

Assignment assignmentOption(std::string_view option, const std::string& text) {
    auto assignment = parseAssignment(text, std::string(option));
    if (!assignment)
        throw std::invalid_argument(std::string(option) + " takes \"NAME=VALUE\", not \"" + text + "\"");
    return std::move(*assignment);
}

}  // namespace tolvartool
