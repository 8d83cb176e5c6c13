// Turning a camera's host text into an IPv4 address text (system resolver, or the multicast-DNS tool
// for ".local" names), running a tool without a shell, and the host part of a URL. Used by
// createConnect and the custom-button runner.
#pragma once

#define HOST_TEXT_SIZE 64
#define RUNNING_COMMAND_OUTPUT_SIZE 1024
#define RUNNING_COMMAND_TIMEOUT_MS 2000

// host: a text of at most 63 characters in a 64-byte buffer. Rewritten in place only with a valid
// IPv4 text; left unchanged when resolution fails. Names containing ".local" go to the multicast-DNS
// tool, others to getaddrinfo (IPv4 only; the last IPv4 entry of its list stands).
void getIpByDomain(char *host);

// Resolves a multicast-DNS name with the avahi-resolve tool (IPv4, bounded to 2 s). output (64 bytes,
// may be the same buffer as name) gets the address text, or the empty text when none came.
void getIpByLocalDomain(const char *name, char *output);
// The same with the tool's path given (tests point it at a stand-in).
void getIpByLocalDomainWith(const char *tool, const char *name, char *output);

// Runs argv[0] with argv (no shell, no PATH search), captures at most outputSize - 1 bytes of its
// standard output into output (always terminated), stops it (its whole process group) when it has
// not ended after timeoutMs, and reaps it. 0 when it ran (to its end or to the time limit), -1 when
// it could not be started (output empty).
int running_command(const char *const argv[], char *output, int outputSize = RUNNING_COMMAND_OUTPUT_SIZE,
                    int timeoutMs = RUNNING_COMMAND_TIMEOUT_MS);

// The host part of url (after the first "://", up to the next "/"; a port stays, after its colon),
// at most 63 characters, into output (64 bytes); the empty text without "://".
void getHostFromUrl(const char *url, char *output);
