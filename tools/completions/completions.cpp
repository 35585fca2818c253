// vantoli-completions: writes the completion script of one shell for one of
// the programs, from the same option table the program reads its command line
// with. The build runs it for every shell and program.
//   vantoli-completions bash|zsh|fish vantoli|vantoli-render

#include "platform/command_line.h"
#include "platform/program_options.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace {

using vantoli::command_line::Completes;
using vantoli::command_line::Option;

// An option's name without its leading dashes: "--speed" is "speed".
std::string_view bare(std::string_view name)
{
    const std::size_t start = name.find_first_not_of('-');
    return start == std::string_view::npos ? std::string_view() : name.substr(start);
}

// `text` inside single quotes for a POSIX shell or zsh: a quote ends the
// quoting, is escaped, and opens it again.
std::string single_quoted(std::string_view text)
{
    std::string result = "'";
    for (const char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// `text` inside single quotes for fish, where a backslash escapes a quote or
// another backslash.
std::string fish_quoted(std::string_view text)
{
    std::string result = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            result += '\\';
        result += c;
    }
    return result + "'";
}

std::string words_joined(const Option& option)
{
    std::string result;
    for (const std::string_view word : option.words)
        result.append(result.empty() ? "" : " ").append(word);
    return result;
}

// Both ways to write an option, for a case pattern: "--window-id|-window-id".
std::string spellings(const Option& option)
{
    std::string result(option.name);
    if (!option.short_name.empty())
        result.append("|").append(option.short_name);
    return result;
}

std::string function_name(std::string_view program)
{
    std::string name = "_";
    for (const char c : program)
        name += c == '-' ? '_' : c;
    return name;
}

// bash: after an option that takes a value, its words, files or folders, or
// nothing; elsewhere the long option names.
std::string bash_script(std::string_view program, std::span<const Option> options)
{
    const std::string function = function_name(program);
    std::string script = "# bash completion for " + std::string(program) + ", made from its option table.\n";
    script += function + "()\n{\n";
    script += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n";
    script += "    [ \"$COMP_CWORD\" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}\n";
    script += "    case $prev in\n";
    std::string own_values;
    for (const Option& option : options) {
        if (!option.takes_value)
            continue;
        switch (option.completes) {
        case Completes::words:
            script += "    " + spellings(option) + ")\n        mapfile -t COMPREPLY < <(compgen -W " +
                single_quoted(words_joined(option)) + " -- \"$cur\")\n        return ;;\n";
            break;
        case Completes::files:
        case Completes::folders:
            script += "    " + spellings(option) + ")\n        compopt -o filenames 2>/dev/null\n";
            script += std::string("        mapfile -t COMPREPLY < <(compgen ") +
                (option.completes == Completes::files ? "-f" : "-d") + " -- \"$cur\")\n        return ;;\n";
            break;
        case Completes::nothing: own_values.append(own_values.empty() ? "" : "|").append(spellings(option)); break;
        }
    }
    if (!own_values.empty())
        script += "    " + own_values + ")\n        COMPREPLY=()\n        return ;;\n";
    script += "    esac\n";
    std::string names;
    for (const Option& option : options)
        names.append(names.empty() ? "" : " ").append(option.name);
    script += "    mapfile -t COMPREPLY < <(compgen -W " + single_quoted(names) + " -- \"$cur\")\n";
    script += "}\ncomplete -F " + function + " " + std::string(program) + "\n";
    return script;
}

// A description in zsh's _arguments brackets, with its special characters escaped.
std::string zsh_description(std::string_view text)
{
    std::string result;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

// zsh: one _arguments entry for each spelling of each option; the spellings of
// one option exclude each other.
std::string zsh_script(std::string_view program, std::span<const Option> options)
{
    std::string script = "#compdef " + std::string(program) + "\n";
    script += "# zsh completion for " + std::string(program) + ", made from its option table.\n";
    script += "_arguments";
    for (const Option& option : options) {
        std::string value;
        if (option.takes_value) {
            switch (option.completes) {
            case Completes::words:
                value = ":" + std::string(bare(option.name)) + ":(" + words_joined(option) + ")";
                break;
            case Completes::files: value = ":file:_files"; break;
            case Completes::folders: value = ":folder:_files -/"; break;
            case Completes::nothing: value = ":" + std::string(bare(option.name)) + ": "; break;
            }
        }
        const std::string described = "[" + zsh_description(option.summary) + "]" + value;
        if (option.short_name.empty()) {
            script += " \\\n    " + single_quoted(std::string(option.name) + described);
        } else {
            const std::string excluded = "(" + std::string(option.name) + " " + std::string(option.short_name) + ")";
            script += " \\\n    " + single_quoted(excluded + std::string(option.name) + described);
            script += " \\\n    " + single_quoted(excluded + std::string(option.short_name) + described);
        }
    }
    return script + "\n";
}

// fish: one `complete` line an option; the programs take no file names but
// as option values.
std::string fish_script(std::string_view program, std::span<const Option> options)
{
    const std::string command = "complete -c " + std::string(program);
    std::string script = "# fish completion for " + std::string(program) + ", made from its option table.\n";
    script += command + " -f\n";
    for (const Option& option : options) {
        std::string line = command + " -l " + std::string(bare(option.name));
        // "-root": an old-style long option; "-h": a short one.
        if (bare(option.short_name).size() == 1)
            line += " -s " + std::string(bare(option.short_name));
        else if (!option.short_name.empty())
            line += " -o " + std::string(bare(option.short_name));
        if (option.takes_value) {
            switch (option.completes) {
            case Completes::words: line += " -x -a " + fish_quoted(words_joined(option)); break;
            case Completes::files: line += " -r -F"; break;
            case Completes::folders: line += " -x -a '(__fish_complete_directories)'"; break;
            case Completes::nothing: line += " -x"; break;
            }
        }
        script += line + " -d " + fish_quoted(option.summary) + "\n";
    }
    return script;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view usage = "usage: vantoli-completions bash|zsh|fish vantoli|vantoli-render\n";
    if (argc != 3) {
        std::fputs(usage.data(), stderr);
        return 2;
    }
    const std::string_view shell = argv[1];
    const std::string_view program = argv[2];
    std::span<const Option> options;
    if (program == "vantoli")
        options = vantoli::command_line::kWindowOptions;
    else if (program == "vantoli-render")
        options = vantoli::command_line::kRenderOptions;
    std::string script;
    if (!options.empty() && shell == "bash")
        script = bash_script(program, options);
    else if (!options.empty() && shell == "zsh")
        script = zsh_script(program, options);
    else if (!options.empty() && shell == "fish")
        script = fish_script(program, options);
    if (script.empty()) {
        std::fputs(usage.data(), stderr);
        return 2;
    }
    if (std::fputs(script.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::perror("vantoli-completions: standard output");
        return 1;
    }
    return 0;
}
