// Date and time, sound profiles, battery, status word, processor load and clock rate, the call state, fixed
// firmware words and firmware entry points.
#include <cstddef>
#include <ctime>
#include <memory>

#include "frame/device_words.h"
#include "phonesim/core/hex.h"
#include "phonesim/core/phone.h"
#include "phonesim/core/service_groups.h"

namespace phonesim {

namespace {

// The clock values the firmware reports for its two rates.
constexpr word kLowClock = 26;
constexpr word kHighClock = 104;

void set_clock(Phone& p, bool high) {
  // Only a change of rate is logged; asking for the current one leaves no event.
  if (p.devices.clock_high == high) return;
  p.devices.clock_high = high;
  p.log.event(high ? "clock high" : "clock low");
}

}  // namespace

void register_device_services(Phone& phone) {
  phone.add_service(0xB4, [](Phone& p, const Args& a) {
    // The phone's seconds are taken as UTC, so years count from 1900 and months from 0 and get
    // 1900 and 1 added. For example, tm_mon 0 becomes month 1.
    const std::time_t seconds = static_cast<std::time_t>(p.phone_seconds());
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    // Either output may be null and is then skipped.
    if (auto* date = a.out_or_null<fw::Date>(0))
      *date = {static_cast<std::uint32_t>(tm.tm_year + 1900), static_cast<std::uint8_t>(tm.tm_mon + 1),
               static_cast<std::uint8_t>(tm.tm_mday), 0};
    if (auto* time = a.out_or_null<fw::Time>(1))
      *time = {static_cast<std::uint8_t>(tm.tm_hour), static_cast<std::uint8_t>(tm.tm_min),
               static_cast<std::uint8_t>(tm.tm_sec), 0, 0};
    return word{0};
  });
  phone.add_service(0xB6, [](Phone& p, const Args&) { return static_cast<word>(p.devices.profile); });
  phone.add_service(0xB7, [](Phone& p, const Args& a) {
    // Only the low byte is kept: 0x1203 sets profile 3.
    p.devices.profile = static_cast<int>(a[0] & 0xFF);
    p.log.event("profile " + std::to_string(p.devices.profile));
    return word{0};
  });
  // The battery and status fields are the firmware's, read in place: copied into the phone's memory before
  // deliverable code runs.
  struct Fields {
    fw::BatteryLevel battery;
    std::uint16_t reserved;
    fw::StatusWord status;
  };
  // Shared so that publish and field see one record, allocated only when a slot is first read.
  auto fields = std::make_shared<Fields*>(nullptr);
  auto publish = [&phone, fields] {
    // Before that first read there is no record, and publishing does nothing.
    if (*fields) **fields = {phone.devices.battery, 0, phone.devices.status};
  };
  auto field = [&phone, fields, publish](std::size_t offset) {
    if (!*fields) {
      *fields = static_cast<Fields*>(phone.firmware_alloc(sizeof(Fields)));
      publish();
    }
    // A slot answers with the address of its field inside the record, not its value.
    return phone.address_of(*fields) + offset;
  };
  // Refreshed before every run of image code, so images reading in place see the current battery
  // and status.
  phone.before_image_code.push_back(publish);
  phone.add_slot(fw::kBatterySlot, [field] { return field(offsetof(Fields, battery)); });
  phone.add_slot(fw::kStatusSlot, [field] { return field(offsetof(Fields, status)); });
  phone.add_service(0x5D, [](Phone& p, const Args&) { return word{p.devices.load}; });
  phone.add_service(0x5C, [](Phone& p, const Args&) { return p.devices.clock_high ? kHighClock : kLowClock; });
  phone.add_service(0x221, [](Phone& p, const Args&) {
    set_clock(p, false);
    return word{0};
  });
  phone.add_service(0x222, [](Phone& p, const Args&) {
    set_clock(p, true);
    return word{0};
  });
  phone.add_service(0x6E, [](Phone& p, const Args&) {
    // Every call state but none reads as 1.
    return word{p.devices.call == Devices::Call::none ? 0u : 1u};
  });
  phone.add_service(fw::kReadFirmwareWord, [](Phone& p, const Args& a) {
    auto word_at = p.firmware_words.find(a.u32(0));
    // fail throws, so a missing address never reaches the dereference below.
    if (word_at == p.firmware_words.end()) p.fail("read of firmware address " + hex(a.u32(0), 8));
    return word_at->second();
  });
  phone.add_service(fw::kEnterAddress, [](Phone& p, const Args& a) {
    auto entry = p.entries.find(a.u32(0));
    // fail throws here too; only declared entries are logged, with their text and name.
    if (entry == p.entries.end()) p.fail("jump to undeclared address " + hex(a.u32(0), 8));
    p.log.event("entry " + entry->second.text + " " + entry->second.name);
    return word{0};
  });
}

}  // namespace phonesim
