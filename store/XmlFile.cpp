// Shared Mini-XML helpers of the settings files; see XmlFile.h.
#include "store/XmlFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Log.h"
#include "store/AtomicFile.h"

namespace {
bool isBlank(const char *text)
{
    for (; text != nullptr && *text != '\0'; text++) {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') {
            return false;
        }
    }
    return true;
}

// True when nothing but white space follows the first node at the top of a probe, or that node is the
// declaration, which holds whatever follows.
bool endsAtItsRoot(mxml_node_t *probe)
{
    mxml_node_t *first = mxmlGetFirstChild(probe);
    const char *name = first != nullptr ? mxmlGetElement(first) : nullptr;
    if (first == nullptr || (name != nullptr && name[0] == '?')) {
        return true;
    }
    for (mxml_node_t *node = mxmlGetNextSibling(first); node != nullptr; node = mxmlGetNextSibling(node)) {
        mxml_type_t type = mxmlGetType(node);
        const char *text = type == MXML_OPAQUE ? mxmlGetOpaque(node) : type == MXML_TEXT ? mxmlGetText(node, nullptr) : "x";
        if (!isBlank(text)) {
            return false;
        }
    }
    return true;
}

// The largest settings file read; anything longer is no settings file of the unit.
const size_t kFileMax = 4 * 1024 * 1024;

// Mini-XML loses nodes when a text parsed without a top node of the caller's fails part way (a stray
// "<" at the start, say) or has text after its root element, and every later read of such a damaged
// file would leak again. So the text is first parsed below a node of ours, which owns whatever was
// read, and parsed for real only once it is known to be well formed. A zero byte is never part of
// XML; Mini-XML would read past it and write back what no longer reads the same. Empty when the text
// is not well formed.
XmlTree parseWhole(const std::string &text, mxml_load_cb_t cb)
{
    if (text.empty() || text.find('\0') != std::string::npos) {
        return XmlTree();
    }
    // Through Mini-XML's file reader: its string reader can run past the end of a text on bytes that
    // are not UTF-8 (found by fuzzing).
    FILE *fp = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    if (fp == nullptr) {
        return XmlTree();
    }
    XmlTree tree;
    XmlTree probe(mxmlNewElement(MXML_NO_PARENT, "probe"));
    if (probe && mxmlLoadFile(probe.get(), fp, cb) != nullptr && endsAtItsRoot(probe.get()) &&
        fseek(fp, 0, SEEK_SET) == 0) {
        probe.reset();
        tree.reset(mxmlLoadFile(nullptr, fp, cb));
    }
    fclose(fp);
    return tree;
}

int writeText(FILE *fp, void *arg)
{
    const char *text = static_cast<const char *>(arg);
    return fputs(text, fp) >= 0 ? 0 : -1;
}
} // namespace

XmlTree xmlLoadTree(const char *path, mxml_load_cb_t cb)
{
    if (path == nullptr) {
        return XmlTree();
    }
    FILE *fp = fopen(path, "re");
    if (fp == nullptr) {
        LOG_ERR("fopen fail");
        return XmlTree();
    }
    std::string text;
    char buf[8192];
    size_t n;
    while (text.size() <= kFileMax && (n = fread(buf, 1, sizeof(buf), fp)) > 0) {
        text.append(buf, n);
    }
    bool whole = !ferror(fp) && text.size() <= kFileMax;
    fclose(fp);
    XmlTree tree = whole ? parseWhole(text, cb) : XmlTree();
    if (!tree) {
        LOG_ERR("mxmlLoadFile fail");
    }
    return tree;
}

XmlTree xmlParseText(const char *text, mxml_load_cb_t cb)
{
    return text != nullptr ? parseWhole(text, cb) : XmlTree();
}

int xmlSaveTree(const char *path, mxml_node_t *tree, mxml_save_cb_t whitespaceCb, const XmlReadBack &readBack)
{
    if (path == nullptr || tree == nullptr) {
        return -1;
    }
    std::unique_ptr<char, decltype(&free)> text(mxmlSaveAllocString(tree, whitespaceCb), free);
    if (!text) {
        LOG_ERR("mxmlSaveAllocString fail");
        return -1;
    }
    // A tree read from a damaged file can hold what Mini-XML writes but cannot read (an element whose
    // name was not one); storing it would report success and leave a file that no longer loads. It can
    // also hold nodes that Mini-XML writes back otherwise (a comment with bytes that are not UTF-8), so
    // that the file loads but no longer gives back the value just set.
    XmlTree back = xmlParseText(text.get());
    if (!back || (readBack && !readBack(back.get()))) {
        LOG_ERR("the saved text would not read back");
        return -1;
    }
    return replaceFileAtomically(path, writeText, text.get());
}

mxml_node_t *xmlFindChild(mxml_node_t *parent, const char *name)
{
    if (parent == nullptr || name == nullptr) {
        return nullptr;
    }
    // With the parent as top node the walk stays among its children.
    return mxmlFindElement(parent, parent, name, nullptr, nullptr, MXML_DESCEND_FIRST);
}

mxml_node_t *xmlFindAnywhere(mxml_node_t *top, const char *name)
{
    if (top == nullptr || name == nullptr) {
        return nullptr;
    }
    return mxmlFindElement(top, top, name, nullptr, nullptr, MXML_DESCEND);
}

const char *xmlLeafText(mxml_node_t *leaf)
{
    if (leaf == nullptr) {
        return nullptr;
    }
    return mxmlGetText(leaf, nullptr);
}

int xmlSetLeafText(mxml_node_t *leaf, const char *text)
{
    if (leaf == nullptr || text == nullptr) {
        return -1;
    }
    mxml_node_t *first = mxmlGetFirstChild(leaf);
    if (first == nullptr) {
        return mxmlNewText(leaf, 0, text) != nullptr ? 0 : -1;
    }
    if (mxmlGetType(first) != MXML_TEXT) {
        return -1;
    }
    return mxmlSetText(leaf, 0, text);
}

bool xmlIsOneWord(const char *text)
{
    if (text == nullptr) {
        return false;
    }
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; p++) {
        if (*p <= ' ' || *p == 0x7f) {
            return false;
        }
    }
    return true;
}

const char *xmlLeafLineEnd(mxml_node_t *leaf, int where)
{
    if (where == MXML_WS_AFTER_CLOSE || (where == MXML_WS_AFTER_OPEN && mxmlGetFirstChild(leaf) == nullptr)) {
        return "\n";
    }
    return nullptr;
}

mxml_node_t *xmlAppendLeaf(mxml_node_t *parent, const char *name, const char *text)
{
    if (parent == nullptr || name == nullptr || text == nullptr) {
        return nullptr;
    }
    mxml_node_t *leaf = mxmlNewElement(parent, name);
    if (leaf == nullptr) {
        return nullptr;
    }
    if (mxmlNewText(leaf, 0, text) == nullptr) {
        mxmlDelete(leaf);
        return nullptr;
    }
    return leaf;
}

int xmlReadDecimal(const char *text)
{
    if (text == nullptr) {
        return 0;
    }
    long value = strtol(text, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}
