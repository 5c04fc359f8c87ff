// A radix-2 FFT of real input, used by the spectrum meter: the N real samples are packed
// as N/2 complex values, transformed, and unpacked. Made once per analyzer; not thread-safe
// (it keeps its scratch buffers).
#pragma once

#include <complex>
#include <vector>

namespace Velmo {

class RealFft final {
public:
    // `size` must be a power of two, at least 4.
    explicit RealFft(int size);

    int size() const { return m_size; }
    // power[k] = |Y[k]|^2 for k = 0 ... size/2 - 1, where Y[k] = sum x[n] e^(-2 pi i k n / size).
    void powerSpectrum(const float *input, float *power);

private:
    void transformPacked();

    int m_size;
    int m_half;
    std::vector<int> m_bitReversed;
    std::vector<std::complex<float>> m_twiddles;       // e^(-2 pi i k / half), k < half / 2
    std::vector<std::complex<float>> m_unpackTwiddles; // e^(-2 pi i k / size), k < half
    std::vector<std::complex<float>> m_packed;
};

} // namespace Velmo
