// A HID backend for the fuzz targets of both USB roads: the devices it lists
// and the input reports its devices hand out come from the fuzzer's input.
//
// Every read takes its report from the input:
//   byte         status: (value % 16) 15 the device has gone (this read and
//                every later read and write fail), 14 a time-out, 13 a
//                report shorter than the device's (its length is the next
//                byte modulo the input report length + 1, then its bytes),
//                else a whole report of the next input-report-length bytes
//                (zeros past the end of the input)
// When the input has run out, a read times out at once. Writes succeed
// unless they are the one numbered failWrite (from 1) or the device has gone.
#pragma once

#include "fuzz_input.h"
#include "hid_backend.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace z60fuzz {

struct FakeHid {
    std::vector<z60::hid::DeviceInfo> devices;
    std::vector<std::string> refused;  // open() fails for these paths
    FuzzInput* reports = nullptr;
    size_t failWrite = 0;
    size_t writes = 0;
    size_t reads = 0;
    bool gone = false;

    // The state of the current run (reset by the target before each).
    static FakeHid& current() {
        static FakeHid state;
        return state;
    }
    // The state back to the start, for a new run.
    static FakeHid& fresh() { return current() = FakeHid{}; }
};

// A vendor-defined interface (usage page FF00h, usage 1) as it is listed.
inline z60::hid::DeviceInfo hidDevice(const char* path, uint16_t vid, uint16_t pid, int inLen, int outLen) {
    z60::hid::DeviceInfo d;
    d.path = path;
    d.vendorId = vid;
    d.productId = pid;
    d.usagePage = 0xFF00;
    d.usage = 0x01;
    d.inputReportLength = inLen;
    d.outputReportLength = outLen;
    return d;
}

class FakeDevice : public z60::hid::Device {
public:
    FakeDevice(int inLen, int outLen) : inLen_(inLen), outLen_(outLen) {}
    z60::hid::ReadStatus readReport(std::vector<uint8_t>& report, int, int* sysError) override {
        FakeHid& s = FakeHid::current();
        ++s.reads;
        if (closed_ || s.gone || !s.reports) {
            if (sysError)
                *sysError = 5;  // EIO
            return z60::hid::ReadStatus::Error;
        }
        FuzzInput& in = *s.reports;
        if (in.empty())
            return z60::hid::ReadStatus::Timeout;
        const uint8_t status = in.byte() % 16;
        size_t n = static_cast<size_t>(inLen_);
        if (status == 15) {
            s.gone = true;
            if (sysError)
                *sysError = 5;
            return z60::hid::ReadStatus::Error;
        }
        if (status == 14)
            return z60::hid::ReadStatus::Timeout;
        if (status == 13)
            n = in.byte() % (n + 1);
        report = in.take(n);
        report.resize(n, 0);
        return z60::hid::ReadStatus::Ok;
    }
    bool writeReport(const std::vector<uint8_t>& report, int, int* sysError) override {
        FakeHid& s = FakeHid::current();
        ++s.writes;
        if (closed_ || s.gone || s.writes == s.failWrite || report.size() != static_cast<size_t>(outLen_)) {
            if (sysError)
                *sysError = 5;
            return false;
        }
        return true;
    }
    int inputReportLength() const override { return inLen_; }
    int outputReportLength() const override { return outLen_; }
    bool capabilities(z60::hid::ReportCapabilities& caps) const override {
        const auto desc = z60::hid::vendorReportDescriptor(0xFF00, 0x01, inLen_, outLen_);
        return z60::hid::parseReportCapabilities(desc.data(), desc.size(), caps);
    }
    void close() override { closed_ = true; }

private:
    int inLen_, outLen_;
    bool closed_ = false;
};

class FakeBackend : public z60::hid::Backend {
public:
    std::vector<z60::hid::DeviceInfo> enumerate(int* sysError) override {
        if (sysError)
            *sysError = 0;
        return FakeHid::current().devices;
    }
    std::unique_ptr<z60::hid::Device> open(const std::string& path, int* sysError) override {
        const FakeHid& s = FakeHid::current();
        for (const auto& d : s.devices) {
            if (d.path != path)
                continue;
            if (std::find(s.refused.begin(), s.refused.end(), path) != s.refused.end())
                break;
            return std::make_unique<FakeDevice>(d.inputReportLength, d.outputReportLength);
        }
        if (sysError)
            *sysError = 13;  // EACCES
        return nullptr;
    }
    const char* name() const override { return "fuzz"; }
};

// Every backend the code under test makes is the fake one from now on.
inline void useFakeBackend() {
    z60::hid::setBackendFactory([] { return std::make_unique<FakeBackend>(); });
}

} // namespace z60fuzz
