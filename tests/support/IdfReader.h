#pragma once

// A small reader of EnergyPlus input for the tests: objects ended by ";", fields separated by
// ",", "!" starting a comment to the end of the line, blanks around a field dropped. It knows
// nothing of the object types, so it checks the writer's syntax, not its own idea of it.

#include <string>
#include <string_view>
#include <vector>

struct IdfObject
{
    std::string type;
    std::vector<std::string> fields;
    bool operator==(const IdfObject &) const = default;
};

struct IdfFile
{
    std::vector<IdfObject> objects;
    std::vector<std::string> comments; // each comment's text after "! " ("!-" field notes not)
    std::string error;                 // empty when the text reads as IDF
};

inline IdfFile ReadIdf(std::string_view text)
{
    IdfFile file;
    std::string data; // the text without its comments
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t bang = line.find('!');
        if (bang != std::string_view::npos) {
            std::string_view note = line.substr(bang + 1);
            if (note.empty() || note[0] != '-') {
                if (!note.empty() && note[0] == ' ')
                    note.remove_prefix(1);
                file.comments.emplace_back(note);
            }
            line = line.substr(0, bang);
        }
        data.append(line);
        data += '\n';
    }
    const auto trim = [](std::string_view s) {
        const size_t first = s.find_first_not_of(" \t\n");
        if (first == std::string_view::npos)
            return std::string();
        const size_t last = s.find_last_not_of(" \t\n");
        return std::string(s.substr(first, last - first + 1));
    };
    size_t start = 0;
    while (true) {
        const size_t semicolon = data.find(';', start);
        if (semicolon == std::string::npos) {
            if (!trim(std::string_view(data).substr(start)).empty())
                file.error = "text after the last object: " + data.substr(start);
            break;
        }
        std::vector<std::string> fields;
        std::string_view body = std::string_view(data).substr(start, semicolon - start);
        size_t from = 0;
        while (true) {
            const size_t comma = body.find(',', from);
            fields.push_back(trim(body.substr(from, comma - from)));
            if (comma == std::string_view::npos)
                break;
            from = comma + 1;
        }
        if (fields.size() < 2 || fields[0].empty()) {
            file.error = "an object without a type or without fields: " + std::string(body);
            break;
        }
        IdfObject object{fields[0], {fields.begin() + 1, fields.end()}};
        file.objects.push_back(std::move(object));
        start = semicolon + 1;
    }
    return file;
}
