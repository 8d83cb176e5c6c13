// Every file system path and device node of the unit, in one place. The host build runs inside the
// sandbox, where these same paths exist, so nothing here differs between the board and the PC.
#pragma once

// Flash file system
#define PATH_MTD_ROOT "/mnt/mtd"
#define PATH_CONFIG_DIR "/mnt/mtd/param/config"
#define PATH_DEFAULT_DIR "/mnt/mtd/param/default"
#define PATH_CONFIG_XML "/mnt/mtd/param/config/config.xml"
#define PATH_DEFAULT_CONFIG_XML "/mnt/mtd/param/default/config.xml"
#define PATH_MAC_XML "/mnt/mtd/param/config/mac.xml"
#define PATH_DEFAULT_MAC_XML "/mnt/mtd/param/default/mac.xml"
#define PATH_WEB_XML "/mnt/mtd/param/config/web.xml"
#define PATH_DEFAULT_WEB_XML "/mnt/mtd/param/default/web.xml"
#define PATH_CUSTOM_BUTTON_XML "/mnt/mtd/param/config/custom_button.xml"
#define PATH_DEFAULT_CUSTOM_BUTTON_XML "/mnt/mtd/param/default/custom_button.xml"
#define PATH_DEVICES_DB "/mnt/mtd/param/config/devices.db"
#define PATH_DEFAULT_DEVICES_DB "/mnt/mtd/param/default/devices.db"
#define PATH_VERSION_XML "/mnt/mtd/oem/version/version.xml"
#define PATH_WEB_VERSION_XML "/mnt/mtd/oem/web/html/version.xml"
#define PATH_RESOLV_CONF "/mnt/mtd/oem/etc/resolv.conf"
#define PATH_LOG_DIR "/mnt/mtd/oem/log"
#define PATH_APP_LOG "/mnt/mtd/oem/log/app.log"
#define PATH_MCU_DIR "/mnt/mtd/oem/mcu"
#define PATH_MCU_IMAGE "/mnt/mtd/oem/mcu/keyboard.bin"
#define PATH_MCU_UPDATE_INFO "/mnt/mtd/oem/mcu/updateInfo.xml"
#define PATH_FONT_ASC16 "/mnt/mtd/oem/ko/asc16"
#define PATH_FONT_HZK16 "/mnt/mtd/oem/ko/hzk16"
#define PATH_UPDATE_DIR "/mnt/mtd/oem/update"
#define PATH_HIMM "/mnt/mtd/oem/bin/himm"
#define PATH_LINESIDE_AGENT "/mnt/mtd/oem/bin/lineside_agent"
#define PATH_EXPORT_SH "/mnt/mtd/oem/bin/export.sh"
#define PATH_IMPORT_SH "/mnt/mtd/oem/bin/import.sh"
#define PATH_AVAHI_RESOLVE "/mnt/mtd/oem/bin/avahi-resolve"
#define PATH_DATE "/bin/date" // a recording stand-in inside the sandbox

// Devices
#define PATH_TTY_CAMERA "/dev/ttyAMA1"
#define PATH_TTY_MCU "/dev/ttyAMA2"
#define PATH_LCD "/dev/MyLcd"
#define PATH_DEV_NULL "/dev/null"

// Local sockets and uploads
#define PATH_CGI_SERVER_SOCK "/tmp/CgiServer.sock"
#define PATH_DISP_EV_SOCK "/tmp/DispEv.sock"
#define PATH_LINESIDE_AGENT_SOCK "/tmp/LinesideAgent.sock"
#define PATH_UPLOAD_DIR "/tmp/upload"
#define PATH_WEB_LOGIN_THROTTLE "/tmp/web_login_throttle" // failed web logins, shared by the CGI runs
