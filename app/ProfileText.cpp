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

// Names are compared without regard to ASCII case, as the profile functions
// compare them.
bool SameName(const std::u16string& text, size_t from, size_t to, const wchar_t* name)
{
    for (; from < to; from++, name++)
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
    // Lines end at LF; the blanks around a line, CR among them, do not count.
    Place place;
    for (size_t at = 0; at < units.size();) {
        const size_t lineEnd = units.find(u'\n', at);
        const size_t next = lineEnd == std::u16string::npos ? units.size() : lineEnd + 1;
        size_t from = at;
        size_t to = next;
        at = next;
        while (from < to && IsBlank(units[from]))
            from++;
        while (to > from && IsBlank(units[to - 1]))
            to--;
        if (from == to)
            continue;
        const size_t close = units[from] == u'[' ? units.rfind(u']', to - 1) : std::u16string::npos;
        if (close != std::u16string::npos && close > from) {
            // Only the first section of the name counts; the next header ends it.
            if (place.sectionFound)
                return place;
            place.sectionFound = SameName(units, from + 1, close, section);
            place.insertAt = next;
            continue;
        }
        if (!place.sectionFound)
            continue;
        place.insertAt = next;
        const size_t equals = units.find(u'=', from);
        size_t nameTo = equals < to ? equals : to;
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

bool ProfileText::Find(const wchar_t* section, const wchar_t* key, std::wstring& value) const
{
    const Place place = Locate(section, key);
    if (!place.keyFound || !place.hasEquals)
        return false;
    value.assign(units.begin() + static_cast<std::ptrdiff_t>(place.valueFrom),
                 units.begin() + static_cast<std::ptrdiff_t>(place.valueTo));
    return true;
}

std::string ProfileText::WithValue(const wchar_t* section, const wchar_t* key, const std::string& value,
                                   size_t& changedFrom) const
{
    const Place place = Locate(section, key);
    // New lines end as the file's first line does; CR LF in a file without one.
    const size_t firstEnd = units.find(u'\n');
    const std::u16string lineEnd = firstEnd != std::u16string::npos && (firstEnd == 0 || units[firstEnd - 1] != u'\r')
                                       ? u"\n"
                                       : u"\r\n";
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
    if (!place.keyFound && from > 0 && units[from - 1] != u'\n')
        added = lineEnd + added;
    changedFrom = mark.size() + from * unitBytes;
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
