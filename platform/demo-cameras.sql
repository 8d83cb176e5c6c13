-- The camera list of a first run of ./dev.sh run and of every ./dev.sh run --factory (never of the
-- factory files): one camera per family of protocol on each side, all answered by simulators. Over
-- the network (the factory's active interface): camera 1 VISCA over UDP, camera 2 ONVIF, camera 3
-- VISCA over IP; on the serial line: camera 1 VISCA, camera 2 Pelco-D, camera 3 Pelco-P.
INSERT INTO VIDEO_CONFERENCE_DEVICES (IP, CTRL_PORT, RTSP_PORT, CTRL_USERNAME, CTRL_PASSWORD, ADDRESS, BAUDRATE,
    NETWORK_DEVICE_TYPE, ANALOG_DEVICE_TYPE, CHANNEL, DOMAIN_TYPE) VALUES
  ('192.168.5.170', 1259, '554', 'admin', '', 1, 9600, 'visca udp', 'visca', 1, 'ip'),
  ('192.168.5.171', 80, '554', 'admin', 'demo', 2, 2400, 'onvif', 'pelcod', 2, 'ip'),
  ('192.168.5.172', 52381, '554', 'admin', '', 3, 4800, 'sony visca udp', 'pelcop', 3, 'ip');
