// The camera-list programs' shared parts: the records of a JSON array, the batches a long list is
// sent in, and the bodies of the twin programs.
#pragma once

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// What the ONVIF form does not carry, as a new camera has it.
#define CGI_DEVICE_DEFAULT_RTSP_PORT 554
#define CGI_DEVICE_DEFAULT_BAUDRATE 9600
#define CGI_DEVICE_DEFAULT_ADDRESS 1

// n zeroed records (calloc: DeviceInfo is a plain image here, its constructor belongs to the store).
DeviceInfo *allocDeviceRecords(int n);

// Sends the records in requests of at most CGI_DEVICES_PER_REQUEST, in order, and stops at the first
// that is not carried out: its result (and header in *reply), or WEB_RESULT_OK.
int sendDeviceBatches(int msgType, const DeviceInfo *records, int n, CgiMsgHeader *reply);

// cgi_add_onvif_devices and cgi_set_onvif_devices.
void runSetOnvifDevices(int msgType);
// cgi_get_onvif_devices and cgi_get_devices_by_key: the list of msgType with the channel as channelName.
void runGetOnvifDevices(int msgType, const char *channelName);
// cgi_del_devices and cgi_del_users.
void runDeleteIds(int msgType);
