/*
 * Turns the text of a form description into live components in one pass, with no tree in between.
 * Parser is a cursor over the text that skips blanks and yields names, punctuation and typed
 * values. Reader drives it by recursive descent: Body reads one object's properties, and Child
 * creates a nested object and calls Body for it. Properties are applied as soon as they are read,
 * so their order in the text matters. Loaded is called after the whole text has parsed, so a
 * syntax error leaves components that never had it.
 */
#include "vcl/FormReader.h"

#include <cctype>
#include <set>

namespace vcl {

// Exact, case-sensitive comparison. The pointer refers into methods and holds only while that
// vector is unchanged.
const TMethod* TPublishedClass::FindMethod(const std::string& name) const {
    for (const TMethod& m : methods)
        if (m.name == name) return &m;
    return nullptr;
}

namespace {

// Each continuation byte carries six bits. For #233 (0xE9) the second branch gives 0xC0 | 3 = 0xC3
// and 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The cast keeps bytes above 0x7F from reaching isalpha as negative values, which it does not
// accept.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Parser {
public:
    Parser(const std::string& text) : s_(text) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw EReadError("Error reading form description at line " + std::to_string(line_) +
                         ": " + what);
    }

    void SkipBlanks() {
        while (pos_ < s_.size()) {
            char c = s_[pos_];
            // Line breaks are counted here and nowhere else: a quoted piece may not contain one,
            // and the other scanners stop at it.
            if (c == '\n') ++line_;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') ++pos_;
            else break;
        }
    }
    bool AtEnd() {
        SkipBlanks();
        return pos_ >= s_.size();
    }
    char Peek() {
        // Peek moves pos_ and line_ past blanks even though it takes no character; String has to
        // undo that when it looks ahead.
        SkipBlanks();
        return pos_ < s_.size() ? s_[pos_] : '\0';
    }
    void Expect(char c) {
        if (Peek() != c) Fail(std::string("'") + c + "' expected");
        ++pos_;
    }

    // A name, possibly dotted (Font.Name).
    std::string Ident() {
        if (!IsIdentStart(Peek())) Fail("identifier expected");
        size_t start = pos_;
        // A dot belongs to the name only when a letter or underscore follows, so Font.Name is one
        // name and a trailing dot stays unread.
        while (pos_ < s_.size() && (IsIdentChar(s_[pos_]) || (s_[pos_] == '.' && pos_ + 1 < s_.size() && IsIdentStart(s_[pos_ + 1]))))
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

    // Matches a whole word and moves past nothing but blanks: "end" does not match "endless",
    // because the l would continue the name. The caller then takes the word with Ident.
    bool PeekWord(const char* word) {
        SkipBlanks();
        size_t n = std::char_traits<char>::length(word);
        if (s_.compare(pos_, n, word) != 0) return false;
        return pos_ + n >= s_.size() || !IsIdentChar(s_[pos_ + n]);
    }

    // 'quoted' and #code pieces side by side, or joined by '+' across lines.
    std::string String() {
        std::string out;
        Piece(out);
        for (;;) {
            // Without '+', pieces join only when they touch: 'a'#13'b' is one string, while 'a'
            // 'b' in a list are two items.
            if (pos_ < s_.size() && (s_[pos_] == '\'' || s_[pos_] == '#')) {
                Piece(out);
                continue;
            }
            // The search for '+' may cross blanks and lines. When there is none, both position and
            // line number go back to the end of the last piece.
            size_t save = pos_;
            int saveLine = line_;
            if (Peek() != '+') {
                pos_ = save;
                line_ = saveLine;
                return out;
            }
            ++pos_;
            if (Peek() != '\'' && Peek() != '#') Fail("string expected after '+'");
            Piece(out);
        }
    }

    void Piece(std::string& out) {
        char c = Peek();
        if (c == '\'') {
            ++pos_;
            for (;;) {
                if (pos_ >= s_.size() || s_[pos_] == '\n') Fail("unterminated string");
                // A doubled quote stands for one quote, so 'it''s' gives it's; a single one ends
                // the piece.
                if (s_[pos_] == '\'') {
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                        out += '\'';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    return;
                }
                out += s_[pos_++];
            }
        } else if (c == '#') {
            ++pos_;
            size_t start = pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            // The limit of seven digits keeps the number within what stoul can return.
            if (start == pos_ || pos_ - start > 7) Fail("character code expected");
            AppendUtf8(out, std::stoul(s_.substr(start, pos_ - start)));
        } else {
            Fail("string expected");
        }
    }

    TDfmValue Value() {
        TDfmValue v;
        char c = Peek();
        if (c == '\'' || c == '#') {
            v.kind = TDfmValue::String;
            v.text = String();
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            size_t start = pos_;
            if (c == '-') ++pos_;
            // Marks where the digits must begin, so a lone '-' fails here with a line number and
            // not inside stoll.
            size_t digits = pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            if (digits == pos_) Fail("number expected");
            v.kind = TDfmValue::Integer;
            v.integer = std::stoll(s_.substr(start, pos_ - start));
        } else if (c == '$') {
            ++pos_;
            size_t start = pos_;
            while (pos_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            if (start == pos_) Fail("hexadecimal number expected");
            v.kind = TDfmValue::Integer;
            v.integer = std::stoll(s_.substr(start, pos_ - start), nullptr, 16);
        } else if (IsIdentStart(c)) {
            v.kind = TDfmValue::Identifier;
            v.text = Ident();
        } else if (c == '[') {
            ++pos_;
            v.kind = TDfmValue::Set;
            if (Peek() != ']') {
                for (;;) {
                    v.items.push_back(Ident());
                    if (Peek() == ']') break;
                    Expect(',');
                }
            }
            Expect(']');
        } else if (c == '(') {
            ++pos_;
            v.kind = TDfmValue::StringList;
            // List items have no commas between them. At the end of the text Peek returns '\0',
            // which fails the check below, so the loop cannot run on.
            while (Peek() != ')') {
                if (Peek() != '\'' && Peek() != '#') Fail("string expected in list");
                v.items.push_back(String());
            }
            Expect(')');
        } else if (c == '{') {
            ++pos_;
            v.kind = TDfmValue::Binary;
            // The first digit of a pair waits here, -1 meaning none. "4D" gives 4 * 16 + 13 = 77,
            // and the two digits may stand on different lines because Peek skips blanks.
            int high = -1;
            while (Peek() != '}') {
                // The '\0' that Peek returns at the end is not '}', so this check must come before
                // s_[pos_] is read.
                if (pos_ >= s_.size()) Fail("unterminated binary value");
                char h = s_[pos_++];
                int d = std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                        : (h >= 'A' && h <= 'F')                  ? h - 'A' + 10
                        : (h >= 'a' && h <= 'f')                  ? h - 'a' + 10
                                                                  : -1;
                if (d < 0) Fail("hexadecimal digit expected");
                if (high < 0) {
                    high = d;
                } else {
                    v.bytes.push_back(static_cast<unsigned char>(high * 16 + d));
                    high = -1;
                }
            }
            if (high >= 0) Fail("odd number of hexadecimal digits");
            Expect('}');
        } else {
            Fail("property value expected");
        }
        return v;
    }

    size_t pos_ = 0;
    int line_ = 1;

private:
    // A reference, not a copy: the text must outlive the parser. ReadComponent keeps to this, as
    // its Reader lives only for that one call.
    const std::string& s_;
};

class Reader {
public:
    Reader(const std::string& text, TComponent& root, const TPublishedClass& published)
        : p_(text), root_(root), published_(published) {}

    void Run() {
        if (!p_.PeekWord("object")) p_.Fail("'object' expected");
        p_.Ident();
        std::string name = p_.Ident();
        p_.Expect(':');
        std::string cls = p_.Ident();
        if (cls != root_.ClassName()) p_.Fail("the description is of " + cls + ", not of " + root_.ClassName());
        root_.SetName(name);
        Body(root_);
        if (!p_.AtEnd()) p_.Fail("text after the last 'end'");
        // In the order of creation, so a parent comes before its children, and the root after them
        // all.
        for (TComponent* c : loaded_) c->Loaded();
        root_.Loaded();
    }

private:
    Parser p_;
    TComponent& root_;
    const TPublishedClass& published_;
    std::vector<TComponent*> loaded_;
    std::set<std::string> names_;

    void Body(TComponent& self) {
        for (;;) {
            if (p_.AtEnd()) p_.Fail("'end' expected");
            if (p_.PeekWord("end")) {
                p_.Ident();
                return;
            }
            if (p_.PeekWord("object")) {
                Child(self);
                continue;
            }
            std::string prop = p_.Ident();
            p_.Expect('=');
            TDfmValue value = p_.Value();
            Property(self, prop, value);
        }
    }

    void Child(TComponent& parent) {
        p_.Ident();  // object
        std::string name = p_.Ident();
        p_.Expect(':');
        std::string cls = p_.Ident();
        // Names are unique across the whole form, not per parent, because every component has root
        // as its owner. The root's own name is not in the set and is compared separately.
        if (!names_.insert(name).second || name == root_.Name()) p_.Fail("a component named " + name + " already exists");
        TComponent* c = CreateComponentByClassName(cls, &root_);
        if (!c) throw EReadError("Class " + cls + " not found");
        c->SetName(name);
        loaded_.push_back(c);
        // Non-visual components sit on the root without a parent.
        if (!c->SetParentComponent(&parent) && &parent != &root_)
            p_.Fail(name + " cannot be placed on " + parent.Name());
        // The field is filled before the component's own body is read. A component without a
        // published field of its name is accepted.
        for (const TPublishedField& f : published_.fields) {
            if (f.name != name) continue;
            if (!f.assign(c)) p_.Fail("field " + name + " is not of class " + cls);
        }
        Body(*c);
    }

    void Property(TComponent& self, const std::string& prop, const TDfmValue& value) {
        std::string where = (self.Name().empty() ? std::string(self.ClassName()) : self.Name()) + "." + prop;
        // An "On" name is an event only when its value is an identifier; otherwise it is tried as
        // an ordinary property.
        if (prop.size() > 2 && prop.compare(0, 2, "On") == 0 && value.kind == TDfmValue::Identifier) {
            const TMethod* m = published_.FindMethod(value.text);
            // A published method whose code is empty counts as not found.
            if (!m || !m->code.has_value())
                throw EReadError("Error reading " + where + ": method " + value.text + " not found");
            if (!self.BindEvent(prop, *m))
                throw EReadError("Error reading " + where + ": invalid event or handler " + value.text);
            return;
        }
        if (!self.SetProperty(prop, value))
            throw EReadError("Error reading " + where + ": Property " + prop + " does not exist or has an invalid value");
    }
};

}  // namespace

void ReadComponent(const std::string& text, TComponent& root, const TPublishedClass& published) {
    Reader(text, root, published).Run();
}

}  // namespace vcl
