// Device programs of the virtual console are coroutines that read like firmware: wait for a
// byte, send bytes, take simulated time.
//
//   DeviceTask Echo(Device& d) {
//       for (;;) d.Send(co_await d.Receive());
//   }
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace vcon {

class DeviceTask {
  public:
    struct promise_type {
        DeviceTask get_return_object() {
            return DeviceTask(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    DeviceTask() = default;
    explicit DeviceTask(std::coroutine_handle<promise_type> h) : handle_(h) {}
    DeviceTask(DeviceTask&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    DeviceTask& operator=(DeviceTask&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    DeviceTask(const DeviceTask&) = delete;
    DeviceTask& operator=(const DeviceTask&) = delete;
    ~DeviceTask() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    void Resume() {
        if (handle_ && !handle_.done()) handle_.resume();
    }
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }

  private:
    std::coroutine_handle<promise_type> handle_;
};

// What a device program sees of the console.
class Device {
  public:
    virtual ~Device() = default;

    struct ReceiveAwaiter {
        Device* device;
        bool await_ready() { return device->InputReady(); }
        void await_suspend(std::coroutine_handle<>) { device->WaitForInput(); }
        uint8_t await_resume() { return device->TakeInput(); }
    };
    struct DelayAwaiter {
        Device* device;
        uint64_t us;
        bool await_ready() { return us == 0; }
        void await_suspend(std::coroutine_handle<>) { device->WaitFor(us); }
        void await_resume() {}
    };

    // co_await: the next byte the host sent.
    ReceiveAwaiter Receive() { return ReceiveAwaiter{this}; }
    // co_await: let simulated time pass.
    DelayAwaiter Delay(uint64_t us) { return DelayAwaiter{this, us}; }
    // Sends one byte to the host.
    virtual void Send(uint8_t byte) = 0;
    // The device's own time, microseconds.
    virtual uint64_t DeviceTimeUs() const = 0;
    // Console work RAM ($0000-$07FF).
    virtual uint8_t* Ram() = 0;

  protected:
    virtual bool InputReady() = 0;
    virtual void WaitForInput() = 0;
    virtual uint8_t TakeInput() = 0;
    virtual void WaitFor(uint64_t us) = 0;
};

}  // namespace vcon
