// A small validator of SOAP request bodies against the official ONVIF WSDLs and schemas
// (tests/fixtures/onvif): element names and namespaces, member order, occurrence counts, required
// attributes and enumeration values. It knows the schema constructs those definitions use for
// requests (sequence, choice, complexContent extension, simple restrictions); xs:any admits nothing
// extra, so an element the definitions do not name is reported.
#pragma once

#include <mxml.h>
#include <string>
#include <vector>

class OnvifSchema {
public:
    // Loads every .wsdl and .xsd of dir; false when one does not parse.
    bool load(const std::string &dir);
    ~OnvifSchema();

    // Problems of the request element (the SOAP Body's child); empty when it is valid.
    std::vector<std::string> validate(mxml_node_t *element);

private:
    struct Schema {
        std::string targetNamespace;
        mxml_node_t *node;
    };
    mxml_node_t *findGlobal(const char *kind, const std::string &ns, const std::string &name, std::string *schemaNs);
    void checkElement(mxml_node_t *node, mxml_node_t *declaration, const std::string &schemaNs,
                      const std::string &path);
    void checkType(mxml_node_t *node, const std::string &typeQName, mxml_node_t *context, const std::string &path);
    void checkComplex(mxml_node_t *node, mxml_node_t *complexType, const std::string &schemaNs,
                      const std::string &path);
    void checkSimple(const std::string &text, const std::string &typeQName, mxml_node_t *context,
                     const std::string &path);
    void collectParticles(mxml_node_t *complexType, const std::string &schemaNs, std::vector<mxml_node_t *> *particles,
                          std::vector<mxml_node_t *> *attributes);
    std::string resolve(mxml_node_t *context, const std::string &qname, std::string *local);

    std::vector<mxml_node_t *> mDocuments;
    std::vector<Schema> mSchemas;
    std::vector<std::string> mProblems;
};
