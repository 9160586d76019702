#include "app/ProfileText.h"

namespace {

// What the profile functions take for blanks around names and values: the
// C blanks, CR among them, and the DOS end-of-file mark.
bool IsBlank(char16_t unit)
{
    return unit == u' ' || (unit >= 0x09 && unit <= 0x0D) || unit == 0x1A;
}

char16_t LowerAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
}

// Narrows [from, to) to leave out the blanks at either end.
void TrimBlanks(const std::u16string& text, size_t& from, size_t& to)
{
    while (from < to && IsBlank(text[from]))
        from++;
    while (to > from && IsBlank(text[to - 1]))
        to--;
}

bool IsLineEnd(char16_t unit)
{
    return unit == u'\r' || unit == u'\n';
}

// A name or a value ends at its first NUL unit, if it holds one.
size_t UpToNul(const std::u16string& text, size_t from, size_t to)
{
    while (from < to && text[from] != 0)
        from++;
    return from;
}

// Names are compared without regard to ASCII case, as the profile functions
// compare them, and end at a NUL unit, as theirs do.
bool SameName(const std::u16string& text, size_t from, size_t to, const wchar_t* name)
{
    for (to = UpToNul(text, from, to); from < to; from++, name++)
        if (*name == 0 || LowerAscii(text[from]) != LowerAscii(static_cast<char16_t>(*name)))
            return false;
    return *name == 0;
}

std::u16string Units(const wchar_t* text)
{
    std::u16string units;
    for (; *text != 0; text++)
        units += static_cast<char16_t>(*text);
    return units;
}

std::u16string Units(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

ProfileText::ProfileText(std::string bytes) : unitBytes(1), bigEndian(false)
{
    const auto starts = [&bytes](const char* prefix) { return bytes.compare(0, std::char_traits<char>::length(prefix), prefix) == 0; };
    if (starts("\xEF\xBB\xBF"))
        mark = bytes.substr(0, 3);
    else if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        mark = bytes.substr(0, 2);
        unitBytes = 2;
        bigEndian = bytes[0] == '\xFE';
    }
    const size_t end = bytes.size() - (bytes.size() - mark.size()) % unitBytes;
    oddByte = bytes.substr(end);
    for (size_t at = mark.size(); at < end; at += unitBytes) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = unitBytes == 2 ? static_cast<unsigned char>(bytes[at + 1]) : 0;
        units += static_cast<char16_t>(unitBytes == 1 ? first : bigEndian ? (first << 8) | second : (second << 8) | first);
    }
}

ProfileText::Place ProfileText::Locate(const wchar_t* section, const wchar_t* key) const
{
    // Every search below stays inside one line, so the whole file is walked
    // once: the cost grows with its size, never with its square.
    Place place;
    for (size_t at = 0; at < units.size();) {
        const Line line = LineAt(at);
        size_t from = at;
        size_t to = line.end;
        at = line.next;
        TrimBlanks(units, from, to);
        if (from == to)
            continue;
        // A header's name runs to its line's last "]", without the blanks
        // inside the brackets.
        size_t close = units[from] == u'[' ? to - 1 : from;
        while (close > from && units[close] != u']')
            close--;
        if (close > from) {
            // Only the first section of the name counts; the next header ends it.
            if (place.sectionFound)
                return place;
            size_t nameFrom = from + 1;
            TrimBlanks(units, nameFrom, close);
            place.sectionFound = SameName(units, nameFrom, close, section);
            place.insertAt = line.next;
            continue;
        }
        if (!place.sectionFound)
            continue;
        place.insertAt = line.next;
        size_t equals = from;
        while (equals < to && units[equals] != u'=')
            equals++;
        size_t nameTo = equals;
        while (nameTo > from && IsBlank(units[nameTo - 1]))
            nameTo--;
        if (!SameName(units, from, nameTo, key))
            continue;
        place.keyFound = true;
        place.hasEquals = equals < to;
        place.valueFrom = place.hasEquals ? equals + 1 : to;
        while (place.valueFrom < to && IsBlank(units[place.valueFrom]))
            place.valueFrom++;
        place.valueTo = to;
        return place;
    }
    return place;
}

ProfileText::Line ProfileText::LineAt(size_t at) const
{
    // CR and LF each end a line; CR LF and LF CR are one end each.
    Line line{at, at};
    while (line.end < units.size() && !IsLineEnd(units[line.end]))
        line.end++;
    line.next = line.end;
    if (line.next < units.size())
        line.next++;
    if (line.next < units.size() && IsLineEnd(units[line.next]) && units[line.next] != units[line.end])
        line.next++;
    return line;
}

bool ProfileText::Find(const wchar_t* section, const wchar_t* key, std::wstring& value) const
{
    const Place place = Locate(section, key);
    if (!place.keyFound || !place.hasEquals)
        return false;
    value.assign(units.begin() + static_cast<std::ptrdiff_t>(place.valueFrom),
                 units.begin() + static_cast<std::ptrdiff_t>(UpToNul(units, place.valueFrom, place.valueTo)));
    return true;
}

std::string ProfileText::WithValue(const wchar_t* section, const wchar_t* key, const std::string& value,
                                   Change& change) const
{
    const Place place = Locate(section, key);
    // New lines end as the file's first line does; CR LF in a file without one.
    const Line first = LineAt(0);
    const std::u16string lineEnd = first.next > first.end ? units.substr(first.end, first.next - first.end) : u"\r\n";
    size_t from = units.size();
    size_t to = units.size();
    std::u16string added = Units(key) + u"=" + Units(value) + lineEnd;
    if (place.keyFound) {
        from = place.valueFrom;
        to = place.valueTo;
        added = (place.hasEquals ? u"" : u"=") + Units(value);
    } else if (place.sectionFound) {
        from = to = place.insertAt;
    } else {
        added = u"[" + Units(section) + u"]" + lineEnd + added;
    }
    if (!place.keyFound && from > 0 && !IsLineEnd(units[from - 1]))
        added = lineEnd + added;
    change.from = mark.size() + from * unitBytes;
    change.addedBytes = added.size() * unitBytes;
    return mark + Encode(units.substr(0, from) + added + units.substr(to)) + oddByte;
}

std::string ProfileText::Encode(const std::u16string& text) const
{
    std::string bytes;
    bytes.reserve(text.size() * unitBytes);
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        if (unitBytes == 1)
            bytes += low;
        else if (bigEndian)
            bytes.append({high, low});
        else
            bytes.append({low, high});
    }
    return bytes;
}
