/*
 * Parses an 8-bit RTF text into a tree of nodes and writes the tree back out. The Parser
 * backtracks one form at a time: each Parse method saves pos, tries its form and restores pos on
 * failure, while ParseLevel tries control word, group, hex escape, symbol and text in that order.
 * Nodes keep ranges into TGmlRtf's text, read through Copy and Equals unless a TGmlStr holds Data.
 * After parsing, the parents are linked and the font and colour lists are taken from the siblings
 * that follow the fonttbl and colortbl words.
 */
#include "rpGML.h"

#include "ExportTexts.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/HexDigits.h"

#include "report/core/ScopeGuard.h"

#include <algorithm>
#include <limits>
#include <new>
#include <unordered_set>

namespace {

[[noreturn]] void Raise(const std::string& message)
{
    throw platform::Exception(message);
}

// ASCII letters only: a byte of 128 or above, and any token above 255, ends a control word's name.
bool IsAsciiLetter(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// --- nodes

void TGmlNode::Serialize(QByteArray& out) const
{
    SerializeSubNodes(out, 0, -1);
}

TGmlNode* TGmlNode::Node(int index) const
{
    if (index < 0 || index >= NodesCount())
        return nullptr;
    return (*FSubNodes)[static_cast<size_t>(index)];
}

void TGmlNode::AddNode(TGmlNode* node)
{
    if (!FSubNodes)
        FSubNodes = std::make_unique<TGmlNodes>();
    FSubNodes->push_back(node);
}

void TGmlNode::UpdateParent()
{
    for (int i = 0; i < NodesCount(); ++i) {
        TGmlNode* child = Node(i);
        child->FParent = this;
        child->UpdateParent();
    }
}

int TGmlNode::SelfSubIndex() const
{
    if (FParent == nullptr)
        return -1;
    const int count = FParent->NodesCount();
    for (int i = 0; i < count; ++i)
        if (FParent->Node(i) == this)
            return i;
    // Reached when FParent names a parent that does not list this node, as SetParent alone leaves
    // it.
    Raise(exporttexts::kGmlNodeNotInParent);
}

TGmlNodes TGmlNode::Select(int first, int last) const
{
    const int count = NodesCount();
    // With five children, Select(1, -1) gives children 1 to 4, and Select(3, 2) or Select(0, 5)
    // raise; with no children, to is -1 and every call raises.
    const int to = last == -1 ? count - 1 : last;
    if (first < 0 || first > to || to >= count)
        Raise(platform::Format(exporttexts::kGmlInvalidSubnodeRangeFormat, first, last));
    return TGmlNodes(FSubNodes->begin() + first, FSubNodes->begin() + to + 1);
}

void TGmlNode::Remove(bool destroyItself)
{
    if (FParent != nullptr) {
        const int index = SelfSubIndex();
        FParent->FSubNodes->erase(FParent->FSubNodes->begin() + index);
        if (FParent->FSubNodes->empty())
            FParent->FSubNodes.reset();
        FParent = nullptr;
    }
    // The destructor frees no children, so DestroyTree runs first; after delete this the caller
    // must not use the node.
    if (destroyItself) {
        DestroyTree();
        delete this;
    }
}

void TGmlNode::RemoveNodes(const TGmlNodes& nodes, bool destroyThem)
{
    // The set also makes a node listed twice count once, so it is deleted once.
    const std::unordered_set<TGmlNode*> doomed(nodes.begin(), nodes.end());
    std::unordered_set<TGmlNode*> parents;
    for (TGmlNode* node : doomed)
        if (node->FParent != nullptr)
            parents.insert(node->FParent);
    for (TGmlNode* parent : parents) {
        if (!parent->FSubNodes)
            continue;
        // This loop must finish before the deleting loop below, so that a doomed node's
        // DestroyTree no longer reaches doomed descendants.
        std::erase_if(*parent->FSubNodes, [&doomed](TGmlNode* child) { return doomed.count(child) != 0; });
        if (parent->FSubNodes->empty())
            parent->FSubNodes.reset();
    }
    for (TGmlNode* node : doomed)
        node->FParent = nullptr;
    if (!destroyThem)
        return;
    for (TGmlNode* node : doomed) {
        node->DestroyTree();
        delete node;
    }
}

void TGmlNode::DestroyTree()
{
    if (!FSubNodes)
        return;
    // Moved out first, so the node already reads as childless while its children are freed and
    // stays so afterwards.
    std::unique_ptr<TGmlNodes> children = std::move(FSubNodes);
    for (TGmlNode* child : *children) {
        child->DestroyTree();
        delete child;
    }
}

TGmlNode* TGmlNode::Find(const QByteArray& hdr) const
{
    for (int i = 0; i < NodesCount(); ++i) {
        TGmlNode* child = Node(i);
        // A match is returned before its own subtree is searched; the node Find is called on is
        // never tested itself.
        if (child->HeaderIs(hdr))
            return child;
        if (TGmlNode* found = child->Find(hdr))
            return found;
    }
    return nullptr;
}

TGmlNodes TGmlNode::FindAll(const QByteArray& hdr, int maxCount)
{
    TGmlNodes found;
    FindAllInto(hdr, maxCount, found);
    return found;
}

void TGmlNode::FindAllInto(const QByteArray& hdr, int maxCount, TGmlNodes& found)
{
    // The limit is checked on entry and before each child, so the walk stops at once: for maxCount
    // 2 with matches at a node and its first child, the second child is never visited.
    if (maxCount > 0 && static_cast<int>(found.size()) >= maxCount)
        return;
    if (hdr.isEmpty() || HeaderIs(hdr))
        found.push_back(this);
    for (int i = 0; i < NodesCount(); ++i) {
        if (maxCount > 0 && static_cast<int>(found.size()) >= maxCount)
            return;
        Node(i)->FindAllInto(hdr, maxCount, found);
    }
}

void TGmlNode::SerializeSubNodes(QByteArray& out, int first, int last) const
{
    const int count = NodesCount();
    // An empty list returns before the range check, so any range is accepted then, unlike Select.
    if (count == 0)
        return;
    const int to = last == -1 ? count - 1 : last;
    if (first < 0 || first > to || to >= count)
        Raise(platform::Format(exporttexts::kGmlInvalidSerializeRangeFormat, first, last));
    for (int i = first; i <= to; ++i) {
        const TGmlNode* node = Node(i);
        node->Serialize(out);
        // A text right after a control word would otherwise read as its name or parameter;
        // a text of line ends only writes nothing and needs no delimiter.
        if (i < to && dynamic_cast<const TGmlRtfControl*>(node) != nullptr) {
            // "\b Hello" reads as the control b (its space consumed) and the text "Hello", and is
            // written back as "\b Hello".
            if (const auto* text = dynamic_cast<const TGmlRtfText*>(Node(i + 1))) {
                const QByteArray body = text->BodyText();
                if (std::any_of(body.begin(), body.end(), [](char c) { return c != '\r' && c != '\n'; }))
                    out += ' ';
            }
        }
    }
}

QByteArray TGmlRtfNode::HeaderText() const
{
    // A node given Data, or one with no document, reads its own copy; otherwise the range is read
    // from the document's text.
    if (FHeader.HasData || FDoc == nullptr)
        return FHeader.Data;
    return FDoc->Copy(FHeader);
}

bool TGmlRtfNode::HeaderIs(const QByteArray& hdr) const
{
    if (FHeader.HasData || FDoc == nullptr)
        return FHeader.Data == hdr;
    return FDoc->Equals(FHeader, hdr);
}

QByteArray TGmlRtfNode::BodyText() const
{
    if (FBody.HasData || FDoc == nullptr)
        return FBody.Data;
    return FDoc->Copy(FBody);
}

void TGmlRtfNode::Serialize(QByteArray& out) const
{
    SerializeSubNodes(out, 0, -1);
}

void TGmlRtfGroup::Serialize(QByteArray& out) const
{
    out += '{';
    SerializeSubNodes(out, 0, -1);
    out += '}';
}

void TGmlRtfText::Serialize(QByteArray& out) const
{
    for (const char c : BodyText())
        if (c != '\r' && c != '\n')
            out += c;
}

void TGmlRtfControl::Serialize(QByteArray& out) const
{
    out += '\\';
    // The space the reader took after the word is not written here; SerializeSubNodes puts one
    // back where a text follows.
    out += HeaderText();
    if (FArg)
        out += QByteArray::number(FArgValue);
}

int32_t TGmlRtfControl::Value() const
{
    if (!FArg)
        Raise(exporttexts::kGmlNoValue);
    return FArgValue;
}

void TGmlRtfNumber::Serialize(QByteArray& out) const
{
    out += "\\'";
    // Lower-case hexadecimal padded to two digits: a value of 10 writes \'0a.
    out += QByteArray::number(FValue, 16).rightJustified(2, '0');
}

void TGmlRtfSymbol::Serialize(QByteArray& out) const
{
    out += '\\';
    out += Symbol;
}

namespace {

const TGmlRtfControl* FindControl(const TGmlNode* group, const char* name)
{
    return dynamic_cast<const TGmlRtfControl*>(group->Find(name));
}

} // namespace

int32_t TGmlRtfFont::Index() const
{
    // Find searches the whole group in pre-order, nested groups included; an "f" word without a
    // number raises through Value() instead of giving -1.
    const TGmlRtfControl* f = FindControl(group_, "f");
    return f != nullptr ? f->Value() : -1;
}

int32_t TGmlRtfFont::Charset() const
{
    const TGmlRtfControl* charset = FindControl(group_, "fcharset");
    return charset != nullptr ? charset->Value() : 0;
}

QByteArray TGmlRtfFont::Name() const
{
    // Only direct children are searched: "{\f0\fswiss Arial;}" has the children f0, fswiss and the
    // text "Arial;", giving "Arial".
    for (int i = 0; i < group_->NodesCount(); ++i) {
        if (const auto* text = dynamic_cast<const TGmlRtfText*>(group_->Node(i))) {
            QByteArray name = text->BodyText();
            if (name.endsWith(';'))
                name.chop(1);
            return name;
        }
    }
    return {};
}

QByteArray TGmlRtfColor::Serialize() const
{
    // Needs R, G and B all set, as BuildColorList ensures for the entries it lists; Value() raises
    // for a word without a number.
    return "\\red" + QByteArray::number(R->Value()) + "\\green" + QByteArray::number(G->Value()) + "\\blue" +
           QByteArray::number(B->Value());
}

// --- the reader

// Reads the text into nodes. Unescaped backslashes and braces are tokens outside the byte
// range, so bytes of the text (Cyrillic letters included) never read as one.
struct TGmlRtf::Parser {
    static constexpr int kEnd = -1;
    static constexpr int kBackslash = 256;
    static constexpr int kOpen = 257;
    static constexpr int kClose = 258;

    TGmlRtf& doc;
    const QByteArray& text;
    int32_t pos;  // the next position to read
    int32_t last; // the last position of the range

    int Read()
    {
        if (pos > last)
            return kEnd;
        const auto c = static_cast<uint8_t>(text[pos]);
        if (c == '\\') {
            if (pos < last) {
                const char next = text[pos + 1];
                // Backslash, "{" and "}" after a backslash give the plain byte and consume two
                // positions, so "a\{b" reads 'a', '{', 'b' with no kOpen; any other backslash,
                // also one at the last position, gives kBackslash.
                if (next == '\\' || next == '{' || next == '}') {
                    pos += 2;
                    return next;
                }
            }
            ++pos;
            return kBackslash;
        }
        ++pos;
        if (c == '{')
            return kOpen;
        if (c == '}')
            return kClose;
        return c;
    }

    // Parses nodes into parent until no kind matches.
    void ParseLevel(TGmlNode& parent, int depth)
    {
        while (pos <= last) {
            const int32_t start = pos;
            // The order matters: a control word and "\'hh" both start with a backslash and would
            // otherwise read as control symbols, and text takes whatever the others leave.
            if (ParseControl(parent) || ParseGroup(parent, depth) || ParseNumber(parent) || ParseSymbol(parent) ||
                ParseText(parent))
                continue;
            // pos is left on the first token no form takes, such as the kClose that ends the
            // caller's group or a lone backslash at the end.
            pos = start;
            return;
        }
    }

    template <class N, class... Args>
    N& Add(TGmlNode& parent, Args&&... args)
    {
        // Held by unique_ptr until AddNode has stored it, so a failing push_back frees the node;
        // afterwards the parent's list holds it for DestroyTree.
        auto node = std::make_unique<N>(&doc, std::forward<Args>(args)...);
        node->SetParent(&parent);
        parent.AddNode(node.get());
        return *node.release();
    }

    // "\" letters (at most 32) ["-"|"+"] digits (at most 10) [" "]
    bool ParseControl(TGmlNode& parent)
    {
        const int32_t start = pos;
        if (Read() != kBackslash) {
            pos = start;
            return false;
        }
        const int32_t nameStart = pos;
        int letters = 0;
        // At most 32 letters: the rest of a longer run parses after this control, as text.
        while (letters < 32) {
            const int32_t at = pos;
            if (!IsAsciiLetter(Read())) {
                pos = at;
                break;
            }
            ++letters;
        }
        if (letters == 0) {
            pos = start;
            return false;
        }
        const int32_t nameLength = pos - nameStart;
        bool negative = false;
        int32_t at = pos;
        const int sign = Read();
        if (sign == '-')
            negative = true;
        else if (sign != '+')
            pos = at;
        int64_t value = 0;
        int digits = 0;
        // At most 10 digits; an 11th digit and later ones are left to parse as text.
        while (digits < 10) {
            at = pos;
            const int c = Read();
            if (c < '0' || c > '9') {
                pos = at;
                break;
            }
            value = value * 10 + (c - '0');
            ++digits;
        }
        at = pos;
        if (Read() != ' ')
            pos = at;
        auto& control = Add<TGmlRtfControl>(parent);
        control.SetHeader(nameStart, nameLength);
        if (digits > 0) {
            // Ten digits can pass the parameter's range: the nearest value it holds.
            const int64_t signedValue = negative ? -value : value;
            // For example, "\fs9999999999" stores 2147483647.
            control.SetValue(static_cast<int32_t>(std::clamp<int64_t>(signedValue, std::numeric_limits<int32_t>::min(),
                                                                       std::numeric_limits<int32_t>::max())));
        }
        return true;
    }

    // "{" nodes "}"; an empty group is a group too.
    bool ParseGroup(TGmlNode& parent, int depth)
    {
        const int32_t start = pos;
        if (Read() != kOpen) {
            pos = start;
            return false;
        }
        // Raises rather than backing off, before the group is added.
        if (depth >= kMaxGmlRtfDepth)
            Raise(platform::Format(exporttexts::kGmlTooDeepFormat, kMaxGmlRtfDepth));
        auto& group = Add<TGmlRtfGroup>(parent);
        const int32_t bodyStart = pos;
        ParseLevel(group, depth + 1);
        const int32_t bodyEnd = pos;
        // Without a closing brace the group and all ParseLevel added to it are freed and pos
        // returns before the "{"; the calling ParseLevel then stops there, so each enclosing group
        // fails the same way.
        if (Read() != kClose) {
            group.Remove(true);
            pos = start;
            return false;
        }
        group.SetBody(bodyStart, bodyEnd - bodyStart);
        return true;
    }

    // "\'" and two hexadecimal digits.
    bool ParseNumber(TGmlNode& parent)
    {
        const int32_t start = pos;
        if (Read() == kBackslash && Read() == '\'') {
            // For example, "\'e9" gives 14 x 16 + 9 = 233; a token HexDigitValue rejects sends pos
            // back to the start.
            const int high = platform::HexDigitValue(static_cast<char32_t>(Read()));
            const int low = platform::HexDigitValue(static_cast<char32_t>(Read()));
            if (high >= 0 && low >= 0) {
                Add<TGmlRtfNumber>(parent, static_cast<uint8_t>(high * 16 + low));
                return true;
            }
        }
        pos = start;
        return false;
    }

    // "\" and a character that is not a letter.
    bool ParseSymbol(TGmlNode& parent)
    {
        const int32_t start = pos;
        if (Read() == kBackslash) {
            const int c = Read();
            // Bytes only: the other tokens and kEnd are refused. An escaped backslash never gets
            // here, as Read turns it into a plain byte, while "\'zz", refused by ParseNumber,
            // lands here as the symbol '\''.
            if (c >= 0 && c < 256 && !IsAsciiLetter(c)) {
                Add<TGmlRtfSymbol>(parent, static_cast<char>(c));
                return true;
            }
        }
        pos = start;
        return false;
    }

    // The longest run up to the end, a backslash or a brace.
    bool ParseText(TGmlNode& parent)
    {
        const int32_t start = pos;
        for (;;) {
            const int32_t at = pos;
            const int c = Read();
            // Stops at kEnd, kBackslash, kOpen and kClose. Escaped characters stay in the range as
            // written: the body of "a\{b" is its four source bytes, which Serialize writes back
            // unchanged.
            if (c < 0 || c > 255) {
                pos = at;
                break;
            }
        }
        if (pos == start)
            return false;
        Add<TGmlRtfText>(parent).SetBody(start, pos - start);
        return true;
    }
};

TGmlRtf::TGmlRtf(QByteArray text) : FText(std::move(text))
{
    if (FText.size() > kMaxGmlRtfTextBytes)
        Raise(platform::Format(exporttexts::kGmlTooLargeFormat, static_cast<long long>(FText.size()),
                               static_cast<long long>(kMaxGmlRtfTextBytes)));
    FRoot = std::make_unique<TGmlRtfNode>(this);
    FRoot->SetBody(0, Length());
    // A text that fails to read leaves no tree behind: the destructor does not run then.
    auto unbuilt = ScopeGuard([this] { FRoot->DestroyTree(); });
    // An empty text is not parsed and leaves the root childless, so the font and colour lists stay
    // empty.
    if (!FText.isEmpty()) {
        Parser parser{*this, FText, 0, Length() - 1};
        parser.ParseLevel(*FRoot, 0);
    }
    FRoot->UpdateParent();
    if (!FRoot->Empty()) {
        BuildFontList();
        BuildColorList();
    }
    unbuilt.Dismiss();
}

TGmlRtf::~TGmlRtf()
{
    FRoot->DestroyTree();
}

char TGmlRtf::Char(int32_t pos) const
{
    if (pos < 0 || pos >= Length())
        Raise(platform::Format(exporttexts::kGmlIndexOutOfBoundsFormat, pos, 0, Length() - 1));
    return FText[pos];
}

QByteArray TGmlRtf::Copy(int32_t pos, int32_t len) const
{
    // Out-of-range arguments are clipped, not raised: on a 20-byte text Copy(10, 50) gives bytes
    // 10 to 19, and a position past the end gives an empty text.
    const int32_t from = std::clamp(pos, 0, Length());
    const int32_t count = std::clamp(len, 0, Length() - from);
    try {
        return FText.mid(from, count);
    } catch (const std::bad_alloc&) {
        Raise(platform::Format(exporttexts::kGmlAllocationFailedFormat, count));
    }
}

QByteArray TGmlRtf::Copy(const TGmlStr& str) const
{
    return str.HasData ? str.Data : Copy(str.Pos, str.Len);
}

bool TGmlRtf::Equals(const TGmlStr& str, const QByteArray& bytes) const
{
    if (str.HasData)
        return str.Data == bytes;
    // Clipped as Copy clips, and compared in place without copying the range out.
    const int32_t from = std::clamp(str.Pos, 0, Length());
    const int32_t count = std::clamp(str.Len, 0, Length() - from);
    return QByteArrayView(FText.constData() + from, count) == QByteArrayView(bytes);
}

int32_t TGmlRtf::Copy(int32_t pos, int32_t len, char* dest) const
{
    const int32_t from = std::clamp(pos, 0, Length());
    const int32_t count = std::clamp(len, 0, Length() - from);
    std::copy_n(FText.constData() + from, count, dest);
    return count;
}

void TGmlRtf::Serialize(QByteArray& out) const
{
    FRoot->Serialize(out);
}

const TGmlRtfFont* TGmlRtf::Font(int i) const
{
    return i >= 0 && i < FontsCount() ? &FFontList[static_cast<size_t>(i)] : nullptr;
}

const TGmlRtfColor* TGmlRtf::Color(int i) const
{
    return i >= 0 && i < ColorsCount() ? &FColorList[static_cast<size_t>(i)] : nullptr;
}

void TGmlRtf::BuildFontList()
{
    // The fonts are the groups that follow the first "fonttbl" word among its siblings:
    // "{\fonttbl{\f0 Arial;}{\f1 Times;}}" lists both groups in order, skipping anything that is
    // not a group.
    const TGmlNode* table = FRoot->Find("fonttbl");
    if (table == nullptr || table->Parent() == nullptr)
        return;
    const TGmlNode* parent = table->Parent();
    for (int i = table->SelfSubIndex() + 1; i < parent->NodesCount(); ++i)
        if (dynamic_cast<TGmlRtfGroup*>(parent->Node(i)) != nullptr)
            FFontList.emplace_back(parent->Node(i));
}

void TGmlRtf::BuildColorList()
{
    const TGmlNode* table = FRoot->Find("colortbl");
    if (table == nullptr || table->Parent() == nullptr)
        return;
    const TGmlNode* parent = table->Parent();
    TGmlRtfColor entry;
    // Entries are built from red, green and blue words in any order; each full triple ends one
    // entry, and texts such as ";" are skipped: "\red255\green0\blue0;" gives one entry.
    for (int i = table->SelfSubIndex() + 1; i < parent->NodesCount(); ++i) {
        auto* control = dynamic_cast<TGmlRtfControl*>(parent->Node(i));
        if (control == nullptr)
            continue;
        const QByteArray name = control->HeaderText();
        TGmlRtfControl** slot = name == "red" ? &entry.R : name == "green" ? &entry.G : name == "blue" ? &entry.B : nullptr;
        if (slot == nullptr)
            continue;
        // A second word of one colour before its triple is complete raises, as does a partial
        // triple left at the end.
        if (*slot != nullptr)
            Raise(exporttexts::kGmlInvalidColorTable);
        *slot = control;
        if (entry.R != nullptr && entry.G != nullptr && entry.B != nullptr) {
            FColorList.push_back(entry);
            entry = TGmlRtfColor{};
        }
    }
    if (entry.R != nullptr || entry.G != nullptr || entry.B != nullptr)
        Raise(exporttexts::kGmlInvalidColorTable);
}
