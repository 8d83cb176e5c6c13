// Request validation against the official ONVIF definitions; see OnvifSchema.h.
#include "tests/camera/OnvifSchema.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>

#include "sim/onvif/SoapXml.h"

// Names are compared by this namespace and not by their prefix, so a definition file may bind it
// to any prefix it likes.
#define NS_XS "http://www.w3.org/2001/XMLSchema"

namespace {

// Searches the tree depth first and appends each schema element it meets. A schema can be the root
// of an .xsd file or sit deeper inside a .wsdl file, so the walk goes down through everything that
// is not a schema and stops at one that is.
void collectSchemas(mxml_node_t *node, std::vector<mxml_node_t *> *out)
{
    for (mxml_node_t *child = soapxml::firstElement(node); child != nullptr; child = soapxml::nextElement(child)) {
        if (soapxml::localName(child) == "schema" && soapxml::namespaceOf(child) == NS_XS) {
            out->push_back(child);
        } else {
            collectSchemas(child, out);
        }
    }
}

// Accepts a null node and answers false, so a caller can pass on the result of a lookup without
// testing it first.
bool isXs(mxml_node_t *node, const char *local)
{
    return node != nullptr && soapxml::localName(node) == local && soapxml::namespaceOf(node) == NS_XS;
}

// Reads an occurrence limit. A missing attribute gives the fallback, and "unbounded" becomes 1 <<
// 30, about 1.07 billion, which still fits an int and which no real message reaches.
int occurs(mxml_node_t *particle, const char *name, int fallback)
{
    const char *value = soapxml::attribute(particle, name);
    if (value == nullptr) {
        return fallback;
    }
    return strcmp(value, "unbounded") == 0 ? 1 << 30 : atoi(value);
}

} // namespace

// The object owns the parsed documents. The schema nodes kept beside them, and every declaration
// found through those, point into these trees and end with them.
OnvifSchema::~OnvifSchema()
{
    for (mxml_node_t *document : mDocuments) {
        mxmlDelete(document);
    }
}

// Parses every definition file directly inside the directory and registers the schemas found in
// it. A file that does not parse makes the result false, but the remaining files are still loaded.
// A directory without a single schema also counts as a failure.
bool OnvifSchema::load(const std::string &dir)
{
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) {
        return false;
    }
    bool ok = true;
    while (struct dirent *entry = readdir(d)) {
        std::string name = entry->d_name;
        // The length test comes first because substr would throw for a name shorter than the
        // ending it is asked for. It also drops the entries "." and "..".
        if (name.size() < 5 || (name.substr(name.size() - 4) != ".xsd" && name.substr(name.size() - 5) != ".wsdl")) {
            continue;
        }
        std::ifstream in(dir + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        mxml_node_t *document = soapxml::parse(text.str());
        if (document == nullptr) {
            ok = false;
            continue;
        }
        mDocuments.push_back(document);
        std::vector<mxml_node_t *> schemas;
        collectSchemas(document, &schemas);
        for (mxml_node_t *schema : schemas) {
            const char *target = soapxml::attribute(schema, "targetNamespace");
            // A schema without a target namespace is stored under the empty text, which is also
            // what resolve returns for a name with no namespace binding in scope.
            mSchemas.push_back({target != nullptr ? target : "", schema});
        }
    }
    closedir(d);
    return ok && !mSchemas.empty();
}

// Splits a qualified name and finds the namespace of its prefix by climbing from the context node
// to the root, where the nearest declaration wins. For "tt:Name" it stores "Name" in local and
// looks for the attribute "xmlns:tt"; a name without a prefix uses "xmlns". The context must be a
// node of the file in which the name was written, since each file binds its own prefixes.
std::string OnvifSchema::resolve(mxml_node_t *context, const std::string &qname, std::string *local)
{
    size_t colon = qname.find(':');
    std::string prefix = colon == std::string::npos ? "" : qname.substr(0, colon);
    *local = colon == std::string::npos ? qname : qname.substr(colon + 1);
    std::string attr = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    for (mxml_node_t *node = context; node != nullptr; node = mxmlGetParent(node)) {
        if (mxmlGetType(node) == MXML_ELEMENT) {
            const char *uri = mxmlElementGetAttr(node, attr.c_str());
            if (uri != nullptr) {
                return uri;
            }
        }
    }
    return "";
}

// Looks only at the direct children of the schemas, which are the global declarations. Several
// schemas may share a namespace, so a miss in one goes on to the next, and the first match wins.
// The schemaNs output is written only on a hit.
mxml_node_t *OnvifSchema::findGlobal(const char *kind, const std::string &ns, const std::string &name,
                                     std::string *schemaNs)
{
    for (const Schema &schema : mSchemas) {
        if (schema.targetNamespace != ns) {
            continue;
        }
        for (mxml_node_t *child = soapxml::firstElement(schema.node); child != nullptr;
             child = soapxml::nextElement(child)) {
            const char *childName = soapxml::attribute(child, "name");
            if (isXs(child, kind) && childName != nullptr && name == childName) {
                *schemaNs = schema.targetNamespace;
                return child;
            }
        }
    }
    return nullptr;
}

// Checks one message element against its global declaration and returns the problems as readable
// texts; an empty list means that none was found. The checks below add to the shared list
// mProblems, which is cleared here so that no result carries over from an earlier call.
std::vector<std::string> OnvifSchema::validate(mxml_node_t *element)
{
    mProblems.clear();
    std::string schemaNs;
    mxml_node_t *declaration =
        findGlobal("element", soapxml::namespaceOf(element), soapxml::localName(element), &schemaNs);
    if (declaration == nullptr) {
        mProblems.push_back("no global element {" + soapxml::namespaceOf(element) + "}" + soapxml::localName(element));
    } else {
        checkElement(element, declaration, schemaNs, soapxml::localName(element));
    }
    return mProblems;
}

// A declaration either names its type or holds a complexType inline. A named type is looked up
// with the declaration as context, because its prefix is bound there. An inline one belongs to the
// current schema, so schemaNs is passed on unchanged.
void OnvifSchema::checkElement(mxml_node_t *node, mxml_node_t *declaration, const std::string &schemaNs,
                               const std::string &path)
{
    const char *type = soapxml::attribute(declaration, "type");
    if (type != nullptr) {
        checkType(node, type, declaration, path);
        return;
    }
    for (mxml_node_t *child = soapxml::firstElement(declaration); child != nullptr; child = soapxml::nextElement(child)) {
        if (isXs(child, "complexType")) {
            checkComplex(node, child, schemaNs, path);
            return;
        }
    }
}

// Decides how a named type is checked. The built-in XML Schema types are tested first, since they
// have no definition to find among the loaded files. After them come complex types and then simple
// types, and a name found in neither is reported.
void OnvifSchema::checkType(mxml_node_t *node, const std::string &typeQName, mxml_node_t *context,
                            const std::string &path)
{
    std::string local;
    std::string ns = resolve(context, typeQName, &local);
    std::string schemaNs;
    if (ns == NS_XS) {
        if (soapxml::firstElement(node) != nullptr) {
            mProblems.push_back(path + ": a simple " + typeQName + " has child elements");
        }
        checkSimple(soapxml::text(node), typeQName, context, path);
        return;
    }
    if (mxml_node_t *complexType = findGlobal("complexType", ns, local, &schemaNs)) {
        checkComplex(node, complexType, schemaNs, path);
        return;
    }
    if (findGlobal("simpleType", ns, local, &schemaNs) != nullptr) {
        // The qualified name is handed on with its context and not in resolved form, because
        // checkSimple resolves it again itself.
        checkSimple(soapxml::text(node), typeQName, context, path);
        return;
    }
    mProblems.push_back(path + ": unknown type " + typeQName);
}

// Flattens a complex type and the types it extends into one list of particles and one of
// attributes. For a base holding A and B and an extension adding C, the particles come out as A,
// B, C.
void OnvifSchema::collectParticles(mxml_node_t *complexType, const std::string &schemaNs,
                                   std::vector<mxml_node_t *> *particles, std::vector<mxml_node_t *> *attributes)
{
    for (mxml_node_t *child = soapxml::firstElement(complexType); child != nullptr; child = soapxml::nextElement(child)) {
        if (isXs(child, "sequence")) {
            for (mxml_node_t *p = soapxml::firstElement(child); p != nullptr; p = soapxml::nextElement(p)) {
                particles->push_back(p);
            }
        } else if (isXs(child, "attribute")) {
            attributes->push_back(child);
        } else if (isXs(child, "complexContent")) {
            mxml_node_t *extension = soapxml::child(child, NS_XS, "extension");
            const char *base = soapxml::attribute(extension, "base");
            if (base != nullptr) {
                std::string local;
                std::string ns = resolve(extension, base, &local);
                std::string baseNs;
                if (mxml_node_t *baseType = findGlobal("complexType", ns, local, &baseNs)) {
                    // The base goes in before the extension's own content. XML Schema puts
                    // inherited elements first, and checkComplex relies on the order of this list.
                    collectParticles(baseType, baseNs, particles, attributes);
                }
                // An extension holds its sequence and attributes as direct children just as a
                // complexType does, so the same function can read it.
                collectParticles(extension, schemaNs, particles, attributes);
            }
        }
    }
}

// Walks the particles of the type and the children of the node side by side. The child pointer
// only moves forward, so an element in the wrong place is not matched later; it stays over and is
// reported as unexpected. After the children come the declared attributes, and last the attributes
// that the node really carries.
void OnvifSchema::checkComplex(mxml_node_t *node, mxml_node_t *complexType, const std::string &schemaNs,
                               const std::string &path)
{
    std::vector<mxml_node_t *> particles;
    std::vector<mxml_node_t *> attributes;
    collectParticles(complexType, schemaNs, &particles, &attributes);

    mxml_node_t *child = soapxml::firstElement(node);
    for (mxml_node_t *particle : particles) {
        // An element particle has itself as the only option, while a choice offers each of its
        // branches.
        std::vector<mxml_node_t *> options;
        if (isXs(particle, "element")) {
            options.push_back(particle);
        } else if (isXs(particle, "choice")) {
            for (mxml_node_t *o = soapxml::firstElement(particle); o != nullptr; o = soapxml::nextElement(o)) {
                options.push_back(o);
            }
        } else {
            continue; // xs:any admits nothing extra here
        }
        int count = 0;
        mxml_node_t *matched = nullptr;
        // Takes as many matching children in a row as there are, even beyond the maximum. Three
        // equal elements where one is allowed therefore give a single "too many" problem instead
        // of two unexpected elements.
        while (child != nullptr) {
            mxml_node_t *option = nullptr;
            for (mxml_node_t *o : options) {
                const char *name = soapxml::attribute(o, "name");
                if (name != nullptr && soapxml::localName(child) == name && soapxml::namespaceOf(child) == schemaNs) {
                    option = o;
                }
            }
            // Ends the run at a child that belongs to a later particle, or at one from another
            // branch: once a choice has matched a branch, it stays with it.
            if (option == nullptr || (matched != nullptr && option != matched)) {
                break;
            }
            matched = option;
            checkElement(child, option, schemaNs, path + "/" + soapxml::localName(child));
            count++;
            child = soapxml::nextElement(child);
        }
        mxml_node_t *rule = isXs(particle, "choice") ? particle : particle;
        // Both limits are 1 when the attribute is absent, as XML Schema defines it.
        int minimum = occurs(rule, "minOccurs", 1);
        int maximum = occurs(rule, "maxOccurs", 1);
        if (isXs(particle, "choice") && matched != nullptr) {
            // The branch taken has a minimum of its own. A branch with minOccurs 2 in a plain
            // choice needs 2 * 1 = 2 elements, and one with minOccurs 0 needs none. If no branch
            // matched, the minimum of the choice itself stands.
            minimum = occurs(matched, "minOccurs", 1) * minimum;
        }
        const char *name = soapxml::attribute(particle, "name");
        std::string label = name != nullptr ? name : "(choice)";
        if (count < minimum) {
            mProblems.push_back(path + ": required " + label + " missing");
        }
        if (count > maximum) {
            mProblems.push_back(path + ": too many " + label);
        }
    }
    // Whatever no particle has consumed is not allowed at this place, whether it is unknown, out
    // of order or surplus to a choice.
    for (; child != nullptr; child = soapxml::nextElement(child)) {
        mProblems.push_back(path + ": unexpected {" + soapxml::namespaceOf(child) + "}" + soapxml::localName(child));
    }
    for (mxml_node_t *attribute : attributes) {
        const char *name = soapxml::attribute(attribute, "name");
        const char *use = soapxml::attribute(attribute, "use");
        const char *value = name != nullptr ? soapxml::attribute(node, name) : nullptr;
        if (use != nullptr && strcmp(use, "required") == 0 && value == nullptr) {
            mProblems.push_back(path + ": required attribute " + name + " missing");
        }
        const char *type = soapxml::attribute(attribute, "type");
        if (value != nullptr && type != nullptr) {
            // The declaration of the attribute is the context, as the prefix of the type is bound
            // in its file. The path gets the form Element@name, which sets attribute problems
            // apart from those of child elements.
            checkSimple(value, type, attribute, path + "@" + name);
        }
    }
    for (int i = 0; i < mxmlElementGetAttrCount(node); i++) {
        const char *name = nullptr;
        mxmlElementGetAttrByIndex(node, i, &name);
        // Namespace declarations are no data of the type, and a name with a colon belongs to
        // another namespace, so neither is looked up among the declared attributes.
        if (strncmp(name, "xmlns", 5) == 0 || strchr(name, ':') != nullptr) {
            continue;
        }
        bool declared = false;
        for (mxml_node_t *attribute : attributes) {
            const char *declaredName = soapxml::attribute(attribute, "name");
            declared = declared || (declaredName != nullptr && strcmp(declaredName, name) == 0);
        }
        if (!declared) {
            mProblems.push_back(path + ": undeclared attribute " + name);
        }
    }
}

// Checks a text against a simple type and then against the type it is based on, calling itself
// until a built-in type is reached. A value has to meet the rules of every level on the way, and
// each level that it breaks adds its own problem.
void OnvifSchema::checkSimple(const std::string &text, const std::string &typeQName, mxml_node_t *context,
                              const std::string &path)
{
    std::string local;
    std::string ns = resolve(context, typeQName, &local);
    // Only the built-in types named below are examined; any other, such as xs:string, accepts
    // every text. A duration is checked by its beginning alone, so "PT60S" passes and a lone "P"
    // does not.
    if (ns == NS_XS) {
        char *end = nullptr;
        bool ok = true;
        if (local == "float" || local == "double") {
            strtod(text.c_str(), &end);
            // The end pointer stops at the first character that is not part of the number, so
            // "12a" fails at the 'a'. An empty text leaves it on the terminator and needs the
            // separate test.
            ok = !text.empty() && *end == '\0';
        } else if (local == "int" || local == "integer") {
            strtol(text.c_str(), &end, 10);
            ok = !text.empty() && *end == '\0';
        } else if (local == "boolean") {
            ok = text == "true" || text == "false" || text == "1" || text == "0";
        } else if (local == "duration") {
            ok = text.size() > 1 && text[0] == 'P';
        }
        if (!ok) {
            mProblems.push_back(path + ": '" + text + "' is not an xs:" + local);
        }
        return;
    }
    std::string schemaNs;
    mxml_node_t *simpleType = findGlobal("simpleType", ns, local, &schemaNs);
    mxml_node_t *restriction = simpleType != nullptr ? soapxml::child(simpleType, NS_XS, "restriction") : nullptr;
    // A simpleType that is found but defined without a restriction, such as a list or a union, is
    // reported here as well.
    if (restriction == nullptr) {
        mProblems.push_back(path + ": unknown simple type " + typeQName);
        return;
    }
    std::vector<std::string> values;
    for (mxml_node_t *facet = soapxml::firstElement(restriction); facet != nullptr; facet = soapxml::nextElement(facet)) {
        const char *value = soapxml::attribute(facet, "value");
        if (isXs(facet, "enumeration") && value != nullptr) {
            // Enumeration values are alternatives, so they are collected first and judged together
            // after the loop. A maxLength stands on its own and is judged at once, counted in
            // bytes.
            values.push_back(value);
        } else if (isXs(facet, "maxLength") && value != nullptr && text.size() > static_cast<size_t>(atoi(value))) {
            mProblems.push_back(path + ": longer than " + value);
        }
    }
    // A restriction that lists no values places no limit of this kind on the text.
    if (!values.empty()) {
        bool found = false;
        for (const std::string &value : values) {
            found = found || value == text;
        }
        if (!found) {
            mProblems.push_back(path + ": '" + text + "' is not a " + typeQName);
        }
    }
    const char *base = soapxml::attribute(restriction, "base");
    if (base != nullptr) {
        // The restriction becomes the context, since the name of the base type is written there
        // and its prefix must be resolved from that node.
        checkSimple(text, base, restriction, path);
    }
}
