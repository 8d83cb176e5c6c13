// Shared Mini-XML helpers of the settings files; see XmlFile.h.
#include "store/XmlFile.h"

#include <climits>
#include <cstdlib>

#include "common/Log.h"
#include "store/AtomicFile.h"

namespace {
struct SaveJob {
    mxml_node_t *tree;
    mxml_save_cb_t cb;
};

int writeTree(FILE *fp, void *arg)
{
    const SaveJob *job = static_cast<const SaveJob *>(arg);
    return mxmlSaveFile(job->tree, fp, job->cb) == 0 ? 0 : -1;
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
    XmlTree tree(mxmlLoadFile(nullptr, fp, cb));
    fclose(fp);
    if (!tree) {
        LOG_ERR("mxmlLoadFile fail");
    }
    return tree;
}

int xmlSaveTree(const char *path, mxml_node_t *tree, mxml_save_cb_t whitespaceCb)
{
    if (path == nullptr || tree == nullptr) {
        return -1;
    }
    SaveJob job = {tree, whitespaceCb};
    return replaceFileAtomically(path, writeTree, &job);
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
