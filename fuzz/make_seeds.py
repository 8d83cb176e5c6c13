#!/usr/bin/env python3
# Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/: the shipped settings files,
# and valid keypad frames, VISCA replies and upgrade packages as the tests and simulators send them.
# Run it again only on purpose (a new target or message); the fuzzer grows its own corpus elsewhere.
import os
import shutil
import struct

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
corpus = os.path.join(here, 'corpus')


def put(target, name, data):
    d = os.path.join(corpus, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def copy(target, name, path):
    with open(os.path.join(root, path), 'rb') as f:
        put(target, name, f.read())


# Settings files as shipped.
factory = 'platform/factory/mtd'
copy('fuzz_config_xml', 'factory', factory + '/param/config/config.xml')
copy('fuzz_config_xml', 'before_switches', 'tests/system/fixtures/config-before-switches.xml')
copy('fuzz_mac_xml', 'factory', factory + '/param/config/mac.xml')
copy('fuzz_web_xml', 'factory', factory + '/param/config/web.xml')
copy('fuzz_version_xml', 'factory', factory + '/oem/version/version.xml')
copy('fuzz_version_xml', 'web_pages', factory + '/oem/web/html/version.xml')
# The shipped custom-button file is 100 kB; a seed of its first two buttons mutates faster.
with open(os.path.join(root, factory, 'param/config/custom_button.xml')) as f:
    text = f.read()
cut = text.index('\t<button3>')
put('fuzz_custom_button_xml', 'two_buttons',
    text[:cut].replace('<totalButton>5</totalButton>', '<totalButton>2</totalButton>') + '</content>\n')
hexButton = text[:cut].replace('<totalButton>5</totalButton>', '<totalButton>1</totalButton>')
hexButton = hexButton.replace('<commandType>string</commandType>', '<commandType>hex</commandType>', 1)
hexButton = hexButton.replace('<byte>4</byte>', '<byte>3</byte>', 1).replace('<command>null</command>', '<command>81,01,ff</command>', 1)
hexButton = hexButton.replace('<totalCommand>0</totalCommand>', '<totalCommand>1</totalCommand>', 1)
put('fuzz_custom_button_xml', 'hex_command', hexButton + '</content>\n')


def mcu(cmd, p1=0, p2=0, p3=0):
    return bytes([0xFF, cmd, p1, p2, p3, (cmd + p1 + p2 + p3) & 0xFF])


# Keypad frames: hardware type, features, a key press and release, joystick moves and centre, zoom,
# focus, knobs, calibration answers, a hello request; junk and a bad sum in front of a good frame.
put('fuzz_keypad_frames', 'start', mcu(0x00, 0x0C) + mcu(0x10, 1) + mcu(0x11))
put('fuzz_keypad_frames', 'key', mcu(0x01, 13, 1) + mcu(0x01, 13, 0))
put('fuzz_keypad_frames', 'joystick', mcu(0x02, 0, 3, 0x57) + mcu(0x02, 0, 6, 0x33) + mcu(0x02, 0, 0, 0) +
    mcu(0x03, 0, 1) + mcu(0x03, 0, 0) + mcu(0x04, 0, 1))
put('fuzz_keypad_frames', 'knobs', mcu(0x05, 0, 1) + mcu(0x06, 0, 2) + mcu(0x07, 1, 1) + mcu(0x08, 4, 1) + mcu(0x09, 0, 3))
put('fuzz_keypad_frames', 'calibration', mcu(0x12, 1, 2, 0x10) + mcu(0x13, 1, 1, 0x80) + mcu(0x14, 0))
put('fuzz_keypad_frames', 'junk', b'\x00\x12' + mcu(0x01, 5, 1)[:-1] + b'\x00' + mcu(0x01, 5, 1))

# VISCA replies: transport byte (0 stream, 1 UDP, 2 VISCA-over-IP, 3 its reply port), operation byte,
# then chunks of [length][bytes].
def chunks(*parts):
    return b''.join(bytes([len(p)]) + p for p in parts)


def overIp(payload, sequence=1):
    return struct.pack('>HHI', 0x0111, len(payload), sequence) + payload


ack, done = bytes([0x90, 0x41, 0xFF]), bytes([0x90, 0x51, 0xFF])
replies = {
    0: [ack, done],                                                  # zoom stop
    1: [bytes([0x90, 0x50, 0, 1, 2, 3, 4, 0x0F, 0x0E, 0x0D, 0x0C, 0xFF])],  # pan-tilt position
    2: [bytes([0x90, 0x50, 0x02, 0xFF])],                           # power
    3: [bytes([0x90, 0x50, 0x01, 0x02, 0x03, 0x04, 0xFF])],         # zoom position
    4: [bytes([0x90, 0x50, 0x18, 0x14, 0xFF])],                     # pan-tilt max speed
    5: [bytes([0x90, 0x50, 0x00, 0x05, 0xFF])],                     # register
    6: [bytes([0x88, 0x30, 0x02, 0xFF])],                           # address set
    7: [bytes([0x90, 0x50, 0x00, 0x00, 0xFF])],                     # pan-tilt status
}
for op, parts in replies.items():
    put('fuzz_visca_reply', 'stream_op%d' % op, bytes([0, op]) + chunks(*parts))
    put('fuzz_visca_reply', 'udp_op%d' % op, bytes([1, op]) + chunks(*parts))
    put('fuzz_visca_reply', 'ip_op%d' % op, bytes([2, op]) + chunks(*[overIp(p) for p in parts]))
    put('fuzz_visca_reply', 'ipport_op%d' % op, bytes([3, op]) + chunks(*[overIp(p) for p in parts]))
put('fuzz_visca_reply', 'stream_split', bytes([0, 0]) + chunks(b'\x00\x90', b'\x41\xff\x90', b'\x38\xff\x90\x51', b'\xff'))
put('fuzz_visca_reply', 'stream_error', bytes([0, 2]) + chunks(bytes([0x90, 0x60, 0x02, 0xFF])))
put('fuzz_visca_reply', 'ip_stale_then_error', bytes([2, 1]) + chunks(overIp(done, 0), overIp(bytes([0x90, 0x61, 0x41, 0xFF]))))
put('fuzz_visca_reply', 'ip_control_reply', bytes([2, 0]) + chunks(struct.pack('>HHI', 0x0201, 2, 1) + b'\x0f\x01'))

# Upgrade packages: the header (tags, directories, file table), then the data of every file.
def package(dirs, files):
    header = bytearray(23216)
    header[0:8] = b'updfupda'
    struct.pack_into('<i', header, 40, len(dirs))
    for i, d in enumerate(dirs):
        header[44 + i * 32:44 + i * 32 + len(d)] = d.encode()
    struct.pack_into('<i', header, 684, len(files))
    data = b''
    for i, (dirIndex, name, body) in enumerate(files):
        at = 688 + i * 44
        struct.pack_into('<i', header, at, dirIndex)
        header[at + 4:at + 4 + len(name)] = name.encode()
        struct.pack_into('<ii', header, at + 36, 23216 + len(data), len(body))
        data += body
    return bytes(header) + data


put('fuzz_package_upgrade', 'model_only', package(['', 'model\\'], [(1, 'model', b'ZENTAK')]))
put('fuzz_package_upgrade', 'files', package(['', 'model\\', 'bin\\', 'web\\html\\'],
    [(1, 'model', b'ZENTAK'), (2, 'ptz_keyboard', b'\x7fELF' + bytes(60)), (3, 'version.xml', b'<version>V2</version>\n'),
     (0, 'keyboard.bin', bytes(range(64)))]))

# Display-event requests: the 144-byte header (type, length, request flag), then the type's payload.
def dispEv(evType, payload=b''):
    header = bytearray(144)
    struct.pack_into('<ii', header, 0, evType, 144 + len(payload))
    header[8] = 1
    return bytes(header) + payload


def ctrlParam(preset=1, tour=1, pattern=1):
    p = bytearray(2040)
    p[1] = 5
    struct.pack_into('<iii', p, 4, preset, tour, pattern)
    return bytes(p)


def device(channel=1, ip=b'192.168.5.170', protocol=2):
    d = bytearray(376)
    # id, channel, domainType, ctrlPort, rtspPort, address, baudrate, networkProtocol, analogProtocol
    struct.pack_into('<9i', d, 0, 0, channel, 0, 1259, 554, 1, 9600, protocol, 6)
    d[36:36 + len(ip)] = ip
    return bytes(d)


for t in range(7):
    put('fuzz_disp_ev', 'camera_%d' % t, dispEv(t, ctrlParam()))
for t in (8, 15, 16, 17):
    put('fuzz_disp_ev', 'device_%d' % t, dispEv(t, device()))
for t in (9, 13, 14):
    put('fuzz_disp_ev', 'number_%d' % t, dispEv(t, struct.pack('<i', 1)))
put('fuzz_disp_ev', 'by_ip', dispEv(12, b'192.168.5.170'.ljust(16, b'\0')))
put('fuzz_disp_ev', 'static_ip', dispEv(22, b'192.168.5.181'.ljust(16, b'\0') + b'255.255.255.0'.ljust(16, b'\0') +
    b'192.168.5.1'.ljust(16, b'\0') + bytes(32)))
for t in (10, 11, 18, 19, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31):
    put('fuzz_disp_ev', 'plain_%d' % t, dispEv(t, struct.pack('<i', 1) if t in (18, 21) else b''))
put('fuzz_disp_ev', 'unknown_type', dispEv(40))

# Web requests: the 148-byte header (type, length), then the payload; a login as the CGI layer sends it.
def webRequest(msgType, payload=b''):
    header = bytearray(148)
    struct.pack_into('<ii', header, 0, msgType, 148 + len(payload))
    return bytes(header) + payload


def login(user, password):
    record = bytearray(164)
    record[4:4 + len(user)] = user
    record[36:36 + len(password)] = password
    return bytes(record)


put('fuzz_web_request', 'login_admin', webRequest(1, login(b'admin', b'admin')))
put('fuzz_web_request', 'login_wrong', webRequest(1, login(b'admin', b'nothing')))
put('fuzz_web_request', 'noop', webRequest(2))
put('fuzz_web_request', 'short_login', webRequest(1, b'admin'))
for t in (8, 11, 14, 16, 27, 33, 37, 45):
    put('fuzz_web_request', 'type_%d' % t, webRequest(t, struct.pack('<i', 1)))

# CGI requests: mode byte, content type line for POST, then the query string, body or credentials.
put('fuzz_cgi_form', 'query', b'\x00' + b'a=1&name=cam%201&ip=192.168.5.170&flag&=x&%zz=%')
put('fuzz_cgi_form', 'urlencoded', b'\x01application/x-www-form-urlencoded\n' + b'username=admin&a=%41+b')
boundary = b'XyZzy'
multipart = (b'--' + boundary + b'\r\nContent-Disposition: form-data; name="a"\r\n\r\nvalue\r\n' +
             b'--' + boundary + b'\r\nContent-Disposition: form-data; name="file"; filename="cfg.tar"\r\n' +
             b'Content-Type: application/octet-stream\r\n\r\n' + bytes(range(256)) + b'\r\n--' + boundary + b'--\r\n')
put('fuzz_cgi_form', 'multipart', b'\x02multipart/form-data; boundary=' + boundary + b'\n' + multipart)
put('fuzz_cgi_form', 'multipart_quoted', b'\x02multipart/form-data; boundary="' + boundary + b'"\n' + multipart)
put('fuzz_cgi_form', 'json', b'\x03application/json\n' + b'{"id": 3, "username": "bob", "list": [1, {"a": null}]}')
put('fuzz_cgi_form', 'login', b'\x04' + b'Basic YWRtaW46YWRtaW4=')
put('fuzz_cgi_form', 'login_bad', b'\x04' + b'Basic YWRtaW4')

# ONVIF answers as the camera simulator gives them: an operation byte (the target's order), then the
# HTTP answer with its SOAP 1.2 envelope.
NS = {
    'env': 'http://www.w3.org/2003/05/soap-envelope', 'tt': 'http://www.onvif.org/ver10/schema',
    'dev': 'http://www.onvif.org/ver10/device/wsdl', 'med': 'http://www.onvif.org/ver10/media/wsdl',
    'ptz': 'http://www.onvif.org/ver20/ptz/wsdl', 'img': 'http://www.onvif.org/ver20/imaging/wsdl',
    'pe': 'http://www.ptzext.example/onvif/ext/ver10/wsdl', 'th': 'http://www.thermal.example/ver10/risethermal/wsdl',
}


def soapAnswer(body, status='200 OK'):
    xmlns = ' '.join('xmlns:%s="%s"' % kv for kv in NS.items())
    envelope = ('<?xml version="1.0" encoding="UTF-8"?>\n<env:Envelope %s><env:Body>%s</env:Body></env:Envelope>\n'
                % (xmlns, body)).encode()
    return (('HTTP/1.1 %s\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: %d\r\n'
             'Connection: close\r\n\r\n') % (status, len(envelope))).encode() + envelope


def rng(name, lo, hi):
    return '<tt:%s><tt:Min>%g</tt:Min><tt:Max>%g</tt:Max></tt:%s>' % (name, lo, hi, name)


base = 'http://127.0.0.1:80'
onvif = {
    0: '<dev:GetCapabilitiesResponse><dev:Capabilities><tt:Device><tt:XAddr>%s/onvif/device_service</tt:XAddr>'
       '</tt:Device><tt:Imaging><tt:XAddr>%s/onvif/imaging_service</tt:XAddr></tt:Imaging><tt:Media><tt:XAddr>'
       '%s/onvif/media_service</tt:XAddr></tt:Media><tt:PTZ><tt:XAddr>%s/onvif/ptz_service</tt:XAddr></tt:PTZ>'
       '</dev:Capabilities></dev:GetCapabilitiesResponse>' % (base, base, base, base),
    1: '<dev:GetSystemDateAndTimeResponse><dev:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>'
       '<tt:DaylightSavings>false</tt:DaylightSavings><tt:TimeZone><tt:TZ>CET-1</tt:TZ></tt:TimeZone>'
       '<tt:UTCDateTime><tt:Time><tt:Hour>8</tt:Hour><tt:Minute>26</tt:Minute><tt:Second>53</tt:Second></tt:Time>'
       '<tt:Date><tt:Year>2025</tt:Year><tt:Month>3</tt:Month><tt:Day>14</tt:Day></tt:Date></tt:UTCDateTime>'
       '</dev:SystemDateAndTime></dev:GetSystemDateAndTimeResponse>',
    2: '<dev:GetDeviceInformationResponse><dev:Manufacturer>SimCam</dev:Manufacturer><dev:Model>PTZ-1000</dev:Model>'
       '<dev:FirmwareVersion>2.4.1</dev:FirmwareVersion><dev:SerialNumber>SN0042</dev:SerialNumber>'
       '<dev:HardwareId>HW-7</dev:HardwareId></dev:GetDeviceInformationResponse>',
    3: '<med:GetProfilesResponse><med:Profiles token="profile_1" fixed="true"><tt:Name>Profile 1</tt:Name>'
       '<tt:VideoSourceConfiguration token="vsc_1"><tt:Name>VSC</tt:Name><tt:UseCount>1</tt:UseCount>'
       '<tt:SourceToken>source_1</tt:SourceToken><tt:Bounds x="0" y="0" width="1920" height="1080"/>'
       '</tt:VideoSourceConfiguration><tt:VideoEncoderConfiguration token="vec_1"><tt:Name>VEC</tt:Name>'
       '<tt:UseCount>1</tt:UseCount><tt:Encoding>H264</tt:Encoding><tt:Resolution><tt:Width>1920</tt:Width>'
       '<tt:Height>1080</tt:Height></tt:Resolution><tt:Quality>5</tt:Quality>'
       '<tt:SessionTimeout>PT60S</tt:SessionTimeout></tt:VideoEncoderConfiguration></med:Profiles>'
       '</med:GetProfilesResponse>',
    4: '<med:GetStreamUriResponse><med:MediaUri><tt:Uri>rtsp://127.0.0.1:554/stream1</tt:Uri>'
       '<tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>false</tt:InvalidAfterReboot>'
       '<tt:Timeout>PT60S</tt:Timeout></med:MediaUri></med:GetStreamUriResponse>',
    5: '<ptz:GetNodesResponse><ptz:PTZNode token="node_1" FixedHomePosition="false"><tt:Name>Node 1</tt:Name>'
       '<tt:SupportedPTZSpaces><tt:ContinuousPanTiltVelocitySpace><tt:URI>'
       'http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace</tt:URI>' + rng('XRange', -1, 1) +
       rng('YRange', -1, 1) + '</tt:ContinuousPanTiltVelocitySpace><tt:ContinuousZoomVelocitySpace><tt:URI>'
       'http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace</tt:URI>' + rng('XRange', -1, 1) +
       '</tt:ContinuousZoomVelocitySpace></tt:SupportedPTZSpaces><tt:MaximumNumberOfPresets>255'
       '</tt:MaximumNumberOfPresets><tt:HomeSupported>true</tt:HomeSupported><tt:AuxiliaryCommands>tt:Wiper|On'
       '</tt:AuxiliaryCommands><tt:Extension><tt:SupportedPresetTour><tt:MaximumNumberOfPresetTours>8'
       '</tt:MaximumNumberOfPresetTours><tt:PTZPresetTourOperation>Start</tt:PTZPresetTourOperation>'
       '</tt:SupportedPresetTour></tt:Extension></ptz:PTZNode></ptz:GetNodesResponse>',
    6: '<ptz:GetPresetsResponse><ptz:Preset token="1"><tt:Name>Preset 1</tt:Name></ptz:Preset>'
       '<ptz:Preset token="2"><tt:Name>Preset 2</tt:Name></ptz:Preset></ptz:GetPresetsResponse>',
    7: '<ptz:SetPresetResponse><ptz:PresetToken>preset_1</ptz:PresetToken></ptz:SetPresetResponse>',
    8: '<ptz:GetPresetToursResponse><ptz:PresetTour token="tour_1"><tt:Name>Tour 1</tt:Name><tt:Status>'
       '<tt:State>Idle</tt:State></tt:Status><tt:AutoStart>false</tt:AutoStart><tt:StartingCondition>'
       '<tt:RecurringTime>1</tt:RecurringTime></tt:StartingCondition><tt:TourSpot><tt:PresetDetail>'
       '<tt:PresetToken>1</tt:PresetToken></tt:PresetDetail><tt:StayTime>PT5S</tt:StayTime></tt:TourSpot>'
       '</ptz:PresetTour></ptz:GetPresetToursResponse>',
    9: '<ptz:GetPresetTourOptionsResponse><ptz:Options><tt:AutoStart>false</tt:AutoStart><tt:StartingCondition>'
       '<tt:RecurringTime><tt:Min>1</tt:Min><tt:Max>10</tt:Max></tt:RecurringTime></tt:StartingCondition>'
       '<tt:TourSpot><tt:PresetDetail><tt:PresetToken>1</tt:PresetToken></tt:PresetDetail><tt:StayTime>'
       '<tt:Min>PT1S</tt:Min><tt:Max>PT60S</tt:Max></tt:StayTime></tt:TourSpot></ptz:Options>'
       '</ptz:GetPresetTourOptionsResponse>',
    10: '<ptz:CreatePresetTourResponse><ptz:PresetTourToken>tour_2</ptz:PresetTourToken>'
        '</ptz:CreatePresetTourResponse>',
    11: '<img:GetOptionsResponse><img:ImagingOptions><tt:BacklightCompensation><tt:Mode>OFF</tt:Mode>'
        '<tt:Mode>ON</tt:Mode>' + rng('Level', 0, 100) + '</tt:BacklightCompensation>' + rng('Brightness', 0, 100) +
        '<tt:Exposure><tt:Mode>AUTO</tt:Mode><tt:Mode>MANUAL</tt:Mode>' + rng('ExposureTime', 1, 40000) +
        rng('Gain', 0, 100) + rng('Iris', 0, 1) + '</tt:Exposure><tt:Focus><tt:AutoFocusModes>AUTO'
        '</tt:AutoFocusModes></tt:Focus><tt:WhiteBalance><tt:Mode>AUTO</tt:Mode>' + rng('YrGain', 0, 255) +
        rng('YbGain', 0, 255) + '</tt:WhiteBalance></img:ImagingOptions></img:GetOptionsResponse>',
    12: '<img:GetImagingSettingsResponse><img:ImagingSettings><tt:BacklightCompensation><tt:Mode>OFF</tt:Mode>'
        '<tt:Level>40</tt:Level></tt:BacklightCompensation><tt:Brightness>50</tt:Brightness><tt:Exposure>'
        '<tt:Mode>AUTO</tt:Mode><tt:ExposureTime>100</tt:ExposureTime><tt:Gain>10</tt:Gain><tt:Iris>0.5</tt:Iris>'
        '</tt:Exposure><tt:Focus><tt:AutoFocusMode>AUTO</tt:AutoFocusMode></tt:Focus><tt:WhiteBalance>'
        '<tt:Mode>AUTO</tt:Mode><tt:CrGain>100</tt:CrGain><tt:CbGain>100</tt:CbGain></tt:WhiteBalance>'
        '</img:ImagingSettings></img:GetImagingSettingsResponse>',
    13: '<img:GetMoveOptionsResponse><img:MoveOptions><tt:Continuous>' + rng('Speed', -1, 1) +
        '</tt:Continuous></img:MoveOptions></img:GetMoveOptionsResponse>',
    14: '<pe:GetPatternsResponse><pe:Pattern token="pattern_1"/><pe:Pattern token="pattern_2"/></pe:GetPatternsResponse>',
    16: '<ptz:ContinuousMoveResponse/>',
}
for op, body in onvif.items():
    put('fuzz_onvif_answers', 'op_%02d' % op, bytes([op]) + soapAnswer(body))
put('fuzz_onvif_answers', 'fault', bytes([6]) + soapAnswer(
    '<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>ter:NoProfile</env:Value>'
    '</env:Subcode></env:Code><env:Reason><env:Text xml:lang="en">unknown profile</env:Text></env:Reason></env:Fault>',
    '400 Bad Request'))
put('fuzz_onvif_answers', 'digest_challenge', bytes([2]) + b'HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest '
    b'realm="onvif-sim", qop="auth", nonce="abc123", opaque="xyz"\r\nContent-Length: 0\r\n\r\n')

# WS-Discovery ProbeMatches as the discovery simulator sends them.
def probeMatches(xaddrs, scopes):
    return ('<?xml version="1.0" encoding="UTF-8"?><s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" '
            'xmlns:a="http://schemas.xmlsoap.org/ws/2004/08/addressing" '
            'xmlns:d="http://schemas.xmlsoap.org/ws/2005/04/discovery" '
            'xmlns:dn="http://www.onvif.org/ver10/network/wsdl" xmlns:tds="http://www.onvif.org/ver10/device/wsdl">'
            '<s:Header><a:MessageID>uuid:5a1d0000-0000-4000-8000-000000000001</a:MessageID><a:RelatesTo>'
            'uuid:1</a:RelatesTo><a:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:To>'
            '<a:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</a:Action></s:Header><s:Body>'
            '<d:ProbeMatches><d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:5a1d0000-0000-4000-8000-'
            '000000000001</a:Address></a:EndpointReference><d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types>'
            '<d:Scopes>%s</d:Scopes><d:XAddrs>%s</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch>'
            '</d:ProbeMatches></s:Body></s:Envelope>' % (scopes, xaddrs)).encode()


scopes = ('onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/SimCam '
          'onvif://www.onvif.org/hardware/SIM-PTZ')
put('fuzz_probe_matches', 'camera', probeMatches('http://192.168.5.170/onvif/device_service', scopes))
put('fuzz_probe_matches', 'port_and_two_addresses',
    probeMatches('http://192.168.5.171:8080/onvif/device_service http://[fe80::1]/onvif/device_service', scopes))
put('fuzz_probe_matches', 'no_scopes', probeMatches('http://10.0.0.9/onvif/device_service', ''))

# Upgrade-search replies: datagrams behind a length byte (in units of four bytes, padded with zeros).
def datagrams(*texts):
    out = b''
    for t in texts:
        t = t.encode()
        t += b'\0' * (-len(t) % 4)
        out += bytes([len(t) // 4]) + t
    return out


put('fuzz_upgrade_reply', 'three', datagrams('IP=10.0.0.20\r\nVERSION:V1.2.3\r\nDEVICE_MODEL:CAM-X\r\n',
                                             'DEVICE_MODEL:M\r\nVERSION:V\r\nIP=10.0.0.2\r\n',
                                             'IP=10.0.0.20\r\nVERSION:again\r\n', 'SEARCH * UPGRADE'))
put('fuzz_upgrade_reply', 'long_values', datagrams('IP=10.0.0.1\r\nVERSION:' + 'v' * 200 + '\r\nDEVICE_MODEL:' + 'm' * 100))
