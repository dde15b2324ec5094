/*
 * Builds a mock USB device in a umockdev testbed from one text record, which carries its udev
 * properties, sysfs attributes and descriptors. Once the device is added, ioctls on its node go to
 * the handler of `node_`, which owns the chip and outlasts an unplug. Construction stops at the
 * first step that fails and leaves the reason in `error_`, which is what Ready() tests. Unplug()
 * and Plug() then work on the same testbed and node, so chip state such as the counters is not
 * rebuilt between them.
 */
#include "emulated_bridge.h"

#include <umockdev.h>

#include <cstdio>

namespace usbemu {
namespace {

// Two upper-case digits per byte with nothing between them, the form an "H:" line of the record
// takes: {0x12, 0x01} gives "1201".
std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        out += two;
    }
    return out;
}

// The device as udev and sysfs describe it. libusb reads the descriptors and the active
// configuration from here; only string descriptors come over the control endpoint.
std::string DeviceRecord(const std::string& product) {
    char ids[64];
    // "%x" drops leading zeros, as the kernel does in PRODUCT: 0x0403, 0x6010 and 0x0500 give
    // "403/6010/500". The idVendor and bcdDevice attributes keep four digits.
    std::snprintf(ids, sizeof ids, "%x/%x/%x", kVendorId, kProductId, kDeviceRelease);
    // The numbers must agree with each other and with kDeviceNode: a USB minor is (bus - 1) * 128
    // + (device - 1), so bus 1, device 2 gives 1.
    return std::string(
               "P: /devices/pci0000:00/0000:00:14.0/usb1/1-1\n"
               "N: bus/usb/001/002\n"
               "E: DEVNAME=/dev/bus/usb/001/002\n"
               "E: DEVTYPE=usb_device\n"
               "E: DRIVER=usb\n"
               "E: SUBSYSTEM=usb\n"
               "E: BUSNUM=001\n"
               "E: DEVNUM=002\n"
               "E: MAJOR=189\n"
               "E: MINOR=1\n"
               "E: PRODUCT=") +
           ids +
           "\n"
           "A: idVendor=0403\n"
           "A: idProduct=6010\n"
           "A: bcdDevice=0500\n"
           "A: bNumConfigurations=1\n"
           "A: bNumInterfaces= 2\n"
           "A: maxchild=0\n"
           "A: product=" +
           product +
           "\n"
           "A: manufacturer=" +
           kManufacturer +
           "\n"
           "A: serial=" +
           kSerial +
           "\n"
           "H: descriptors=" +
           Hex(SysfsDescriptors()) + "\n";
}

}  // namespace

EmulatedBridge::EmulatedBridge(vcon::Console& console, sys::VirtualClock* clock,
                               const std::string& product)
    : product_(product),
      node_(std::make_unique<UsbfsNode>(std::make_unique<BridgeChip>(console, clock, product))) {
    testbed_ = umockdev_testbed_new();
    if (!umockdev_in_mock_environment()) {
        error_ = "not running under umockdev's preload library (umockdev-wrapper)";
        return;
    }
    if (!AddDevice()) return;
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, kDeviceNode, node_->Handler(), &error)) {
        error_ = std::string("cannot attach to the device node: ") +
                 (error ? error->message : "unknown error");
        if (error) g_error_free(error);
    }
}

EmulatedBridge::~EmulatedBridge() {
    if (testbed_) {
        // `node_` is destroyed after this body, so the handler is still alive while it is
        // detached.
        umockdev_testbed_detach_ioctl(testbed_, kDeviceNode, nullptr);
        g_object_unref(testbed_);
    }
}

bool EmulatedBridge::AddDevice() {
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(testbed_, DeviceRecord(product_).c_str(), &error)) {
        error_ = std::string("cannot add the device: ") + (error ? error->message : "unknown");
        if (error) g_error_free(error);
        return false;
    }
    // Values of the record lose their trailing newline; libusb parses these as sysfs gives them.
    for (const char* attribute : {"busnum=1", "devnum=2", "speed=12", "bConfigurationValue=1"}) {
        // "speed=12" becomes the attribute "speed" with the value "12\n"; 12 Mbit/s is full speed,
        // in line with the chip's 64-byte packets.
        std::string a(attribute);
        const size_t eq = a.find('=');
        umockdev_testbed_set_attribute(testbed_, kSysfsPath, a.substr(0, eq).c_str(),
                                       (a.substr(eq + 1) + "\n").c_str());
    }
    return true;
}

void EmulatedBridge::Unplug() {
    // Open handles start failing first. The event goes out while the sysfs entry it names still
    // exists, so removing the device comes last.
    node_->SetRemoved(true);
    umockdev_testbed_uevent(testbed_, kSysfsPath, "remove");
    umockdev_testbed_remove_device(testbed_, kSysfsPath);
}

void EmulatedBridge::Plug() {
    if (!AddDevice()) return;
    GError* error = nullptr;
    umockdev_testbed_detach_ioctl(testbed_, kDeviceNode, nullptr);
    if (!umockdev_testbed_attach_ioctl(testbed_, kDeviceNode, node_->Handler(), &error)) {
        error_ = std::string("cannot attach again: ") + (error ? error->message : "unknown");
        if (error) g_error_free(error);
    }
    // Cleared before the "add" event, so that whoever opens the device on that event finds it
    // answering. If AddDevice() failed above, the node stays removed.
    node_->SetRemoved(false);
    umockdev_testbed_uevent(testbed_, kSysfsPath, "add");
}

}  // namespace usbemu
