// The camera-list programs' shared parts: the records of a JSON array, the stored speeds, the batches
// a long list is sent in, and the bodies of the twin programs.
#pragma once

#include "cgi/CgiProgram.h"
#include "status/CgiPayloads.h"

// Speeds of a camera the controller does not hold yet.
#define CGI_DEVICE_DEFAULT_PAN_SPEED 24
#define CGI_DEVICE_DEFAULT_TILT_SPEED 20
#define CGI_DEVICE_DEFAULT_ZOOM_SPEED 7

// n zeroed records (calloc: DeviceInfo is a plain image here, its constructor belongs to the store).
DeviceInfo *allocDeviceRecords(int n);

// Gives every record the speeds the controller holds for its channel, or the defaults.
void fillDeviceSpeeds(DeviceInfo *records, int n);

// Sends the records in requests of at most CGI_DEVICES_PER_REQUEST, in order, and stops at the first
// that is not carried out: its result (and header in *reply), or WEB_RESULT_OK.
int sendDeviceBatches(int msgType, const DeviceInfo *records, int n, CgiMsgHeader *reply);

// cgi_add_onvif_devices and cgi_set_onvif_devices.
void runSetOnvifDevices(int msgType);
// cgi_get_onvif_devices and cgi_get_devices_by_key: the list of msgType with the channel as channelName.
void runGetOnvifDevices(int msgType, const char *channelName);
// cgi_del_devices and cgi_del_users.
void runDeleteIds(int msgType);
