/*
 * Turns one frame's sound into PCM by one of two decoders chosen by model number, then sets the
 * output's rate before writing, so that the samples enter a ring of their own format.
 */
#include "media/SoundOutputFrame.h"

#include "media/CG723Coder.h"
#include "media/SoundOutput.h"

size_t playFrameAudio(SoundOutput& output, int model, const uint8_t* audio, size_t length,
                      CG723Coder& coder, const FrameAudioDecoder& decodeAudio, uint8_t* pcm,
                      size_t pcmCapacity) {
    if (!audio || length == 0 || !pcm) return 0;
    if (model >= 1 && model <= 3) {
        if (!decodeAudio) return 0;
        int n = decodeAudio(audio, length, pcm, pcmCapacity);
        if (n <= 0) return 0;
        // The decoder's count is capped to the buffer, then cut to whole samples.
        size_t bytes = size_t(n) < pcmCapacity ? size_t(n) : pcmCapacity;
        bytes -= bytes % 2;
        if (!output.switchRate(8000)) return 0;
        output.writeWithGain(reinterpret_cast<const int16_t*>(pcm), bytes, true);
        return bytes;
    }
    if (model >= 4 && model <= 9) {
        constexpr size_t kPcmBytes = CG723Coder::kBlockSamples * 2;
        int16_t samples[CG723Coder::kBlockSamples];
        size_t written = 0;
        // The subtraction cannot wrap, as `at` only advances over bytes that were there: 100 bytes
        // give two pieces, 4 are left over, and 512 is returned.
        for (size_t at = 0; length - at >= CG723Coder::kBlockBytes; at += CG723Coder::kBlockBytes) {
            if (coder.decode(audio + at, CG723Coder::kBlockBytes, samples,
                             CG723Coder::kBlockSamples) != int(CG723Coder::kBlockSamples))
                break;
            if (!output.switchRate(16000)) break;
            output.write(samples, kPcmBytes);
            written += kPcmBytes;
        }
        return written;
    }
    return 0;
}
