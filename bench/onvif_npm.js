// The npm onvif client's side of the ONVIF benchmark: connects to the camera simulator with
// WS-UsernameToken digest, then makes ContinuousMove and Stop calls one after the other and prints
// one line per figure: "connect MS", "move MS", "stop MS" (milliseconds), or "error TEXT".
// Usage: node onvif_npm.js MODULE_DIR HOST PORT USER PASSWORD RUNS
'use strict';
const [moduleDir, host, port, user, password, runsText] = process.argv.slice(2);
const { Cam } = require(moduleDir + '/node_modules/onvif');
const runs = parseInt(runsText, 10);
const ms = (t0) => Number(process.hrtime.bigint() - t0) / 1e6;

const t0 = process.hrtime.bigint();
const cam = new Cam({ hostname: host, port: parseInt(port, 10), username: user, password: password, timeout: 5000 },
  function (err) {
    if (err) {
      console.log('error connect ' + err.message);
      process.exit(1);
    }
    console.log('connect ' + ms(t0).toFixed(3));
    // The simulator's profile, whatever the client made of the media answers.
    const profileToken = (cam.activeSource && cam.activeSource.profileToken) ||
      (cam.profiles && cam.profiles[0] && cam.profiles[0].$.token) || 'profile_1';
    let i = 0;
    const step = () => {
      if (i === runs) {
        process.exit(0);
      }
      const move = (i & 1) === 0;
      const t = process.hrtime.bigint();
      const done = (e) => {
        if (e) {
          console.log('error ' + (move ? 'move ' : 'stop ') + e.message);
          process.exit(1);
        }
        console.log((move ? 'move ' : 'stop ') + ms(t).toFixed(3));
        i++;
        setImmediate(step);
      };
      if (move) {
        cam.continuousMove({ profileToken: profileToken, x: 0, y: 0.5, zoom: 0 }, done);
      } else {
        cam.stop({ profileToken: profileToken, panTilt: true, zoom: true }, done);
      }
    };
    step();
  });
cam.on('warning', () => {});
