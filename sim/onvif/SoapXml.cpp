// Namespace-aware SOAP reading; see SoapXml.h.
#include "sim/onvif/SoapXml.h"

#include <cstring>

namespace soapxml {

// Builds a Mini-XML tree and answers questions about it by walking child, sibling and parent
// links. Lookups compare through matches, which strips the prefix and has namespaceOf climb to the
// nearest declaration, so a node must stay attached to its ancestors while it is queried. child
// looks one level down, find searches the whole subtree, and childText and bodyElement build on
// the same helpers. The helpers accept a null element, so calls can be chained and the result
// tested once at the end. Returned nodes belong to the tree and become invalid when it is deleted.
mxml_node_t *parse(const std::string &text)
{
    return mxmlLoadString(nullptr, text.c_str(), MXML_OPAQUE_CALLBACK);
}

std::string localName(mxml_node_t *element)
{
    const char *name = element != nullptr ? mxmlGetElement(element) : nullptr;
    if (name == nullptr) {
        return "";
    }
    const char *colon = strchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

std::string namespaceOf(mxml_node_t *element)
{
    const char *name = element != nullptr ? mxmlGetElement(element) : nullptr;
    if (name == nullptr) {
        return "";
    }
    const char *colon = strchr(name, ':');
    // A name such as tds:GetProfiles looks for the attribute xmlns:tds; a name without a colon
    // looks for plain xmlns.
    std::string attr = colon != nullptr ? "xmlns:" + std::string(name, static_cast<size_t>(colon - name)) : "xmlns";
    // Starts at the element itself and moves outwards, so an inner declaration overrides an outer
    // one for the same prefix.
    for (mxml_node_t *node = element; node != nullptr; node = mxmlGetParent(node)) {
        if (mxmlGetType(node) != MXML_ELEMENT) {
            continue;
        }
        const char *uri = mxmlElementGetAttr(node, attr.c_str());
        if (uri != nullptr) {
            return uri;
        }
    }
    return "";
}

mxml_node_t *firstElement(mxml_node_t *parent)
{
    for (mxml_node_t *node = parent != nullptr ? mxmlGetFirstChild(parent) : nullptr; node != nullptr;
         node = mxmlGetNextSibling(node)) {
        // Mini-XML can hold declarations and comments as elements whose names start with ? or !,
        // which must not pass for message content.
        if (mxmlGetType(node) == MXML_ELEMENT && mxmlGetElement(node)[0] != '?' && mxmlGetElement(node)[0] != '!') {
            return node;
        }
    }
    return nullptr;
}

mxml_node_t *nextElement(mxml_node_t *element)
{
    for (mxml_node_t *node = element != nullptr ? mxmlGetNextSibling(element) : nullptr; node != nullptr;
         node = mxmlGetNextSibling(node)) {
        if (mxmlGetType(node) == MXML_ELEMENT) {
            return node;
        }
    }
    return nullptr;
}

static bool matches(mxml_node_t *element, const char *ns, const char *local)
{
    return localName(element) == local && (ns == nullptr || namespaceOf(element) == ns);
}

mxml_node_t *child(mxml_node_t *parent, const char *ns, const char *local)
{
    for (mxml_node_t *node = firstElement(parent); node != nullptr; node = nextElement(node)) {
        if (matches(node, ns, local)) {
            return node;
        }
    }
    return nullptr;
}

mxml_node_t *find(mxml_node_t *top, const char *ns, const char *local)
{
    for (mxml_node_t *node = firstElement(top); node != nullptr; node = nextElement(node)) {
        if (matches(node, ns, local)) {
            return node;
        }
        // A node's whole subtree is searched before its next sibling. top itself is never tested.
        mxml_node_t *below = find(node, ns, local);
        if (below != nullptr) {
            return below;
        }
    }
    return nullptr;
}

std::string text(mxml_node_t *element)
{
    std::string out;
    for (mxml_node_t *node = element != nullptr ? mxmlGetFirstChild(element) : nullptr; node != nullptr;
         node = mxmlGetNextSibling(node)) {
        // parse loads text as opaque nodes, which keep their white space. Only direct children
        // count, so text inside nested elements is left out.
        if (mxmlGetType(node) == MXML_OPAQUE && mxmlGetOpaque(node) != nullptr) {
            out += mxmlGetOpaque(node);
        }
    }
    size_t start = out.find_first_not_of(" \t\r\n");
    size_t end = out.find_last_not_of(" \t\r\n");
    // For two spaces, "a b" and a newline, start is 2 and end is 4, giving three characters. Text
    // of white space alone gives an empty string.
    return start == std::string::npos ? "" : out.substr(start, end - start + 1);
}

const char *attribute(mxml_node_t *element, const char *name)
{
    return element != nullptr ? mxmlElementGetAttr(element, name) : nullptr;
}

std::string childText(mxml_node_t *parent, const char *ns, const char *local, const std::string &fallback)
{
    mxml_node_t *node = child(parent, ns, local);
    // The fallback stands in only for an absent child; one that is present but empty gives an
    // empty string.
    return node != nullptr ? text(node) : fallback;
}

mxml_node_t *bodyElement(mxml_node_t *document)
{
    // Without an XML declaration the loaded document is the envelope itself.
    mxml_node_t *envelope = localName(document) == "Envelope" ? document : firstElement(document);
    if (envelope == nullptr || !matches(envelope, NS_SOAP12, "Envelope")) {
        return nullptr;
    }
    return firstElement(child(envelope, NS_SOAP12, "Body"));
}

} // namespace soapxml
