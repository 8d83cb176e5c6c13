// Namespace-aware reading of SOAP messages over Mini-XML, for the ONVIF camera simulator and the
// tests that check captured requests: elements are matched by namespace URI and local name, never by
// the prefix a peer happened to choose.
#pragma once

#include <mxml.h>
#include <string>

namespace soapxml {

// The parsed document (null when the text is not well-formed XML); the caller frees it with mxmlDelete.
mxml_node_t *parse(const std::string &text);
std::string localName(mxml_node_t *element);
// The namespace URI of the element's prefix (or of its default namespace), "" when unbound.
std::string namespaceOf(mxml_node_t *element);
// The first child element (any namespace when ns is null), null when none.
mxml_node_t *child(mxml_node_t *parent, const char *ns, const char *local);
// The first element below top (depth first) with this namespace and local name.
mxml_node_t *find(mxml_node_t *top, const char *ns, const char *local);
// The next sibling element after element, null at the end.
mxml_node_t *nextElement(mxml_node_t *element);
mxml_node_t *firstElement(mxml_node_t *parent);
// The element's text with surrounding white space removed.
std::string text(mxml_node_t *element);
// An attribute's value by its unprefixed name, null when absent.
const char *attribute(mxml_node_t *element, const char *name);
// The text of the child (ns, local) or fallback.
std::string childText(mxml_node_t *parent, const char *ns, const char *local, const std::string &fallback = "");

// The SOAP 1.2 Body's first element, null when there is none.
mxml_node_t *bodyElement(mxml_node_t *document);

} // namespace soapxml

#define NS_SOAP12 "http://www.w3.org/2003/05/soap-envelope"
#define NS_TT "http://www.onvif.org/ver10/schema"
#define NS_TDS "http://www.onvif.org/ver10/device/wsdl"
#define NS_TRT "http://www.onvif.org/ver10/media/wsdl"
#define NS_TPTZ "http://www.onvif.org/ver20/ptz/wsdl"
#define NS_TIMG "http://www.onvif.org/ver20/imaging/wsdl"
#define NS_WSSE "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd"
#define NS_WSU "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd"
// The two makers' services as the camera publishes them.
#define NS_PTZ_EXT "http://www.ptzext.example/onvif/ext/ver10/wsdl"
#define NS_PTZ_EXT_SCHEMA "http://www.ptzext.example/onvif/ext/ver10/schema"
#define NS_THERMAL "http://www.thermal.example/ver10/risethermal/wsdl"
