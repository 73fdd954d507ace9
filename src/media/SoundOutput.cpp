/*
 * Moves PCM from writers to a device through a ring, with three locks that keep slow device work
 * away from the writers. Writers copy in under ringLock_ alone, and pull copies out under the same
 * lock from the backend's thread. Calls that touch backend_ hold controlLock_ and take ringLock_
 * inside it, in that order. A rate switch changes the ring first, then sets a flag under
 * deviceLock_; the device thread sees it and reopens the backend to match. Until both formats
 * agree, pull hands out silence.
 */
#include "media/SoundOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/ScopedLock.h"
#include "media/PulseSoundBackend.h"
#include "media/SilentSoundBackend.h"

namespace {

// A null result stands for "no server" and makes connectLocked fall back to the silent backend.
std::unique_ptr<SoundOutputBackend> pulseBackend() {
    auto pulse = std::make_unique<PulseSoundBackend>();
    if (!pulse->connect()) return nullptr;
    return pulse;
}

}  // namespace

SoundOutput::SoundOutput() : SoundOutput(&pulseBackend) {}

SoundOutput::SoundOutput(BackendFactory factory) : factory_(std::move(factory)) {}

SoundOutput::~SoundOutput() {
    // The device thread has to be joined before close, or it could open a backend again after
    // close had released it.
    stopDevice();
    close();
}

int16_t SoundOutput::gainSample(int16_t sample) {
    // Times 10.0, truncated toward zero, limited to half the 16-bit range.
    int v = int(double(sample) * 10.0);
    // 1638 gives 16380 and passes, 1639 gives 16390 and becomes 16383, and -1639 becomes -16384.
    return int16_t(std::clamp(v, -16384, 16383));
}

bool SoundOutput::open(int channels, int rate) {
    if (channels < 0 || channels > kMaxChannels) return false;
    // 3 becomes 4 and 9 becomes 10, so the ring can have one channel more than kMaxChannels.
    if (channels > 1 && channels % 2) ++channels;
    if (channels == 0 || rate <= 0 || rate > 384000) return false;
    Zu::ScopedLock control(controlLock_);
    // Done before ringLock_ is taken: close returns only when no pull is running, and a running
    // pull may need that lock to finish.
    if (backend_) backend_->close();
    size_t blockAlign = size_t(channels) * 2;
    // Two seconds of whole frames: 2 channels at 8000 give 2 * 4 * 8000 = 64000 bytes.
    size_t size = 2 * blockAlign * size_t(rate);
    {
        Zu::ScopedLock ring(ringLock_);
        playing_ = false;
        ring_.assign(size, 0);
        // A kept position must also fall on a frame boundary of the new format, otherwise later
        // samples would land in the wrong channel.
        if (writePos_ >= size || writePos_ % blockAlign) writePos_ = 0;
        playPos_ = 0;
        blockAlign_ = blockAlign;
        channels_ = channels;
        rate_ = rate;
        // Zero never equals the ring's format here, so pull stays silent until setBackendFormat
        // runs after a successful open.
        backendChannels_ = backendRate_ = 0;
    }
    // Keep a working device; after a fallback to silence, look for a server again.
    if (backend_ && !silentFallback_ && backend_->healthy() &&
        backend_->open(channels, rate, this)) {
        setBackendFormat(channels, rate);
        return true;
    }
    backend_.reset();
    // This leaves a backend in place even without a server, so open succeeds for every valid
    // format.
    connectLocked(channels, rate);
    return true;
}

void SoundOutput::connectLocked(int channels, int rate) {
    // An empty factory is skipped, since calling an empty std::function throws.
    if (factory_) backend_ = factory_();
    if (backend_ && !backend_->open(channels, rate, this)) backend_.reset();
    silentFallback_ = !backend_;
    if (silentFallback_) {
        backend_ = std::make_unique<SilentSoundBackend>();
        backend_->open(channels, rate, this);
    }
    setBackendFormat(channels, rate);
}

void SoundOutput::setBackendFormat(int channels, int rate) {
    // Both values change under one lock, so pull cannot compare a new channel count with an old
    // rate.
    Zu::ScopedLock ring(ringLock_);
    backendChannels_ = channels;
    backendRate_ = rate;
}

bool SoundOutput::start() {
    Zu::ScopedLock control(controlLock_);
    return startLocked();
}

bool SoundOutput::startLocked() {
    if (!backend_) return false;
    {
        Zu::ScopedLock ring(ringLock_);
        if (ring_.empty()) return false;
        // Set before play, so that the first pull already gets ring data; the lock is released
        // again before the backend is called.
        playing_ = true;
    }
    backend_->play();
    return true;
}

bool SoundOutput::stop() {
    Zu::ScopedLock control(controlLock_);
    if (!backend_) return false;
    stopLocked();
    return true;
}

void SoundOutput::stopLocked() {
    {
        Zu::ScopedLock ring(ringLock_);
        // From here pulls return silence, even before the backend is told to pause.
        playing_ = false;
        playPos_ = 0;
        writePos_ = 0;
    }
    if (backend_) backend_->pause();
}

bool SoundOutput::restart() {
    Zu::ScopedLock control(controlLock_);
    if (!backend_) return false;
    // Read before stopLocked clears the flag.
    bool wasPlaying = isPlaying();
    stopLocked();
    {
        Zu::ScopedLock ring(ringLock_);
        if (!ring_.empty()) {
            // With both positions at 0 the whole ring counts as free: a 32000-byte ring gets 8000
            // bytes of silence, half a second for mono at 8000.
            size_t silence = freeSpaceLocked() / 4;
            silence -= silence % blockAlign_;
            std::memset(ring_.data(), 0, silence);
            writePos_ = silence % ring_.size();
        }
    }
    // The locked variant is needed because controlLock_ is already held and a std::mutex cannot be
    // taken twice by one thread.
    if (wasPlaying) startLocked();
    return true;
}

// A decoding thread, with a pane's lock held: the ring only.
bool SoundOutput::switchRate(int rate) {
    if (rate <= 0 || rate > 384000) return false;
    {
        Zu::ScopedLock ring(ringLock_);
        // The usual way out when called for each piece of sound. Only the rate is compared, so an
        // open ring keeps its channel count here.
        if (rate_ == rate) return true;
        // As stop, restart (a quarter of the stopped ring's free space, that
        // is of the whole ring, of silence first), open with one channel at
        // `rate` keeping that write position, and start.
        size_t head = ring_.size() / 4;
        // blockAlign_ is 0 while the output is closed, and the remainder would then divide by
        // zero.
        if (blockAlign_) head -= head % blockAlign_;
        const size_t size = 2 * 2 * size_t(rate);
        ring_.assign(size, 0);
        // Going from mono 8000 to 16000, the head is 32000 / 4 = 8000 bytes and fits the new
        // 64000. From stereo 48000 down to 8000 it is 96000, beyond the new 32000, so writing
        // starts at 0.
        writePos_ = head < size && head % 2 == 0 ? head : 0;
        playPos_ = 0;
        blockAlign_ = 2;
        channels_ = 1;
        rate_ = rate;
        playing_ = true;
    }
    wakeDevice();
    return true;
}

void SoundOutput::wakeDevice() {
    // Held while the thread is created, so two switches at once cannot start two threads.
    Zu::ScopedLock guard(deviceLock_);
    if (deviceQuit_) return;
    // One flag is enough for several switches in a row, because the device thread reads the ring's
    // newest format when it gets to work.
    devicePending_ = true;
    if (!deviceThread_.joinable()) {
        try {
            deviceThread_ = std::thread(&SoundOutput::deviceLoop, this);
        } catch (...) {
            // Without this, settle would wait forever for a thread that does not exist.
            devicePending_ = false;
            printf("SoundOutput::switchRate no device thread: the device keeps its rate\n");
            return;
        }
    }
    deviceWake_.notify_one();
}

void SoundOutput::settle() {
    std::unique_lock<std::mutex> guard(deviceLock_);
    // Pending is cleared when the work begins, so busy has to cover the time until it ends.
    deviceIdle_.wait(guard, [this] { return !devicePending_ && !deviceBusy_; });
}

void SoundOutput::stopDevice() {
    std::thread device;
    {
        Zu::ScopedLock guard(deviceLock_);
        deviceQuit_ = true;
        // Moved out so that the join runs without deviceLock_, which the loop must take again
        // before it can leave.
        device = std::move(deviceThread_);
    }
    deviceWake_.notify_all();
    if (device.joinable()) device.join();
}

// The device thread.
void SoundOutput::deviceLoop() {
    std::unique_lock<std::mutex> guard(deviceLock_);
    for (;;) {
        deviceWake_.wait(guard, [this] { return deviceQuit_ || devicePending_; });
        if (deviceQuit_) break;
        // Cleared before the work, so a switch that arrives meanwhile sets it again and causes
        // another round.
        devicePending_ = false;
        deviceBusy_ = true;
        // Released during the device work; otherwise wakeDevice would make a decoding thread wait
        // for the device.
        guard.unlock();
        {
            Zu::ScopedLock control(controlLock_);
            followRingLocked();
        }
        guard.lock();
        deviceBusy_ = false;
        deviceIdle_.notify_all();
    }
    // A request dropped by quitting must not leave settle waiting.
    devicePending_ = deviceBusy_ = false;
    deviceIdle_.notify_all();
}

// The device thread, controlLock_ held.
void SoundOutput::followRingLocked() {
    int channels, rate;
    bool playing;
    {
        Zu::ScopedLock ring(ringLock_);
        if (ring_.empty()) return;  // closed since
        // An open in the meantime may already have brought the device to this format.
        if (backend_ && backendChannels_ == channels_ && backendRate_ == rate_) return;
        // Copied so the backend can be opened without ringLock_. If the ring changes again
        // meanwhile, the noted format differs from it, and pull stays silent until the next round.
        channels = channels_;
        rate = rate_;
        playing = playing_;
    }
    if (!backend_) {
        // Nothing opened the device yet: look for one here, off the frame path.
        connectLocked(channels, rate);
    } else if (silentFallback_) {
        // No server answered the last open: stay silent, do not ask again.
        backend_->open(channels, rate, this);
        setBackendFormat(channels, rate);
    } else if (backend_->healthy() && backend_->open(channels, rate, this)) {
        setBackendFormat(channels, rate);
    } else {
        // The device went away or refused the rate: silence until the next
        // open looks for a server again.
        printf("SoundOutput::switchRate the %s device does not play %d per second; silent\n",
               backend_->name(), rate);
        backend_->close();
        backend_ = std::make_unique<SilentSoundBackend>();
        silentFallback_ = true;
        backend_->open(channels, rate, this);
        setBackendFormat(channels, rate);
    }
    if (playing) backend_->play();
}

bool SoundOutput::write(const void* bytes, size_t length) {
    if (length == 0) return true;
    if (!bytes) return false;
    Zu::ScopedLock ring(ringLock_);
    if (ring_.empty()) return false;
    writeLocked(static_cast<const uint8_t*>(bytes), length);
    return true;
}

bool SoundOutput::writeWithGain(const int16_t* samples, size_t lengthBytes, bool gain) {
    if (!gain) return write(samples, lengthBytes);
    // An odd last byte is dropped.
    size_t count = lengthBytes / 2;
    if (count == 0) return true;
    if (!samples) return false;
    Zu::ScopedLock ring(ringLock_);
    if (ring_.empty()) return false;
    // Only the samples that can stay in the ring are worth the work.
    size_t keep = ring_.size() / 2;
    if (count > keep) {
        samples += count - keep;
        count = keep;
    }
    // Scaling in pieces of 512 samples needs no allocation while ringLock_ is held, and holding it
    // throughout keeps other writers from cutting in between pieces.
    int16_t scaled[512];
    while (count > 0) {
        size_t n = std::min(count, sizeof scaled / sizeof scaled[0]);
        for (size_t i = 0; i < n; ++i)
            scaled[i] = gainSample(samples[i]);
        writeLocked(reinterpret_cast<const uint8_t*>(scaled), n * 2);
        samples += n;
        count -= n;
    }
    return true;
}

void SoundOutput::writeLocked(const uint8_t* bytes, size_t length) {
    const size_t size = ring_.size();
    // Skipped bytes do not move the position: 40000 bytes into a 32000-byte ring lose the first
    // 8000, and writing ends where it began.
    if (length > size) {
        // Only the last ring-size bytes can be kept.
        bytes += length - size;
        length = size;
    }
    size_t pos = writePos_;
    while (length > 0) {
        // At position 31000 of 32000, 3000 bytes go in as 1000 at the end and 2000 at the start,
        // leaving the position at 2000.
        size_t n = std::min(length, size - pos);
        std::memcpy(&ring_[pos], bytes, n);
        bytes += n;
        length -= n;
        pos = (pos + n) % size;
    }
    writePos_ = pos;
}

void SoundOutput::pull(uint8_t* out, size_t length) {
    Zu::ScopedLock ring(ringLock_);
    // Silence too while the device still plays the format before a switch.
    if (!playing_ || ring_.empty() || backendChannels_ != channels_ || backendRate_ != rate_) {
        // The play position stays where it is, so no ring sound is skipped during the silence.
        std::memset(out, 0, length);
        return;
    }
    const size_t size = ring_.size();
    while (length > 0) {
        size_t n = std::min(length, size - playPos_);
        std::memcpy(out, &ring_[playPos_], n);
        out += n;
        length -= n;
        playPos_ = (playPos_ + n) % size;
    }
}

size_t SoundOutput::freeSpace() const {
    Zu::ScopedLock ring(ringLock_);
    return freeSpaceLocked();
}

size_t SoundOutput::freeSpaceLocked() const {
    if (ring_.empty()) return 0;
    // Equal positions anywhere else give 0 below.
    if (writePos_ == 0 && playPos_ == 0) return ring_.size();
    // Adding the size first keeps the unsigned difference from going below zero: play 2000, write
    // 30000 in 32000 gives 4000.
    return (playPos_ + ring_.size() - writePos_) % ring_.size();
}

void SoundOutput::close() {
    Zu::ScopedLock control(controlLock_);
    closeLocked();
}

void SoundOutput::closeLocked() {
    if (backend_) {
        stopLocked();
        // The stream ends before the ring is emptied, so no pull is left running on it.
        backend_->close();
        backend_.reset();
    }
    Zu::ScopedLock ring(ringLock_);
    ring_.clear();
    ring_.shrink_to_fit();
    playing_ = false;
    writePos_ = playPos_ = 0;
    // A rate of 0 differs from every valid one, so a later switchRate builds the ring anew.
    rate_ = channels_ = 0;
    blockAlign_ = 0;
    backendChannels_ = backendRate_ = 0;
}

bool SoundOutput::isOpen() const {
    Zu::ScopedLock ring(ringLock_);
    return !ring_.empty();
}

bool SoundOutput::isPlaying() const {
    Zu::ScopedLock ring(ringLock_);
    return playing_;
}

int SoundOutput::rate() const {
    Zu::ScopedLock ring(ringLock_);
    return rate_;
}

int SoundOutput::channels() const {
    Zu::ScopedLock ring(ringLock_);
    return channels_;
}

size_t SoundOutput::bufferSize() const {
    Zu::ScopedLock ring(ringLock_);
    return ring_.size();
}

size_t SoundOutput::writePosition() const {
    Zu::ScopedLock ring(ringLock_);
    return writePos_;
}

size_t SoundOutput::playPosition() const {
    Zu::ScopedLock ring(ringLock_);
    return playPos_;
}

const char* SoundOutput::backendName() const {
    // This can wait while another thread is connecting to a server.
    Zu::ScopedLock control(controlLock_);
    return backend_ ? backend_->name() : "";
}

std::vector<uint8_t> SoundOutput::ringCopy() const {
    Zu::ScopedLock ring(ringLock_);
    return ring_;
}
