#pragma once

#include <cstddef>
#include <string>

// The text of a private-profile file ("[section]" lines, then "key=value"
// lines), read as the system's profile functions read it and changed in
// place: a new value takes the old one's characters, and every other byte of
// the file stays as it was: its encoding, its line ends, and whatever lines
// a user keeps beside the key. (The profile functions rewrite the whole file
// with CR LF line ends, which can make a file grow past what is read.)
//
// As for the profile functions, a line ends at CR, at LF, or at either pair
// of them; the blanks around a line, around a name inside its brackets and
// around "=" do not count; and a name or a value ends at a NUL unit. Finding
// the key, and making the new text, each walk the file once.
class ProfileText {
public:
    // The file's bytes. As for the profile functions, a byte-order mark says
    // UTF-8 or UTF-16 in either byte order; without one the text is 8-bit.
    explicit ProfileText(std::string bytes);

    // The value of the key in the first section of that name, without the
    // blanks around it; false when that section lacks the key, or there is
    // no such section. Section and key names are ASCII.
    bool Find(const wchar_t* section, const wchar_t* key, std::wstring& value) const;
    // What WithValue changed: the offset of the first byte that may differ
    // from the old bytes (never past the value's first byte, so the value is
    // always rewritten), and how many of the new bytes are the program's own:
    // the value, and the key's and the section's lines when they were added.
    struct Change {
        size_t from = 0;
        size_t addedBytes = 0;
    };
    // The file's bytes with the key set to value (ASCII): the old value
    // replaced, or the key added after the last line of the first section of
    // that name, or that section added at the end.
    std::string WithValue(const wchar_t* section, const wchar_t* key, const std::string& value,
                          Change& change) const;

private:
    // Where the key is, or would go.
    struct Place {
        bool sectionFound = false;
        bool keyFound = false;
        bool hasEquals = false; // a key line without "=" has no value
        size_t valueFrom = 0;   // the value's units, when the key was found
        size_t valueTo = 0;
        size_t insertAt = 0; // after the section's last line, when it was found
    };
    Place Locate(const wchar_t* section, const wchar_t* key) const;
    // The line that starts at a unit: where its text ends, and where the
    // next line starts, after the line's end.
    struct Line {
        size_t end;
        size_t next;
    };
    Line LineAt(size_t at) const;
    std::string Encode(const std::u16string& text) const;

    std::string mark;   // the byte-order mark, kept as it was
    size_t unitBytes;   // 1 for 8-bit and UTF-8 text, 2 for UTF-16
    bool bigEndian;
    std::u16string units;
    std::string oddByte; // a UTF-16 file's last byte when its length is odd
};
