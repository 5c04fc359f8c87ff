/*
 * Computes the power spectrum of a real block by packing its N samples as N/2 complex values, with
 * even samples as real parts and odd as imaginary parts. One in-place radix-2 transform of size
 * N/2 follows, and the even and odd spectra are then separated and recombined. The constructor
 * builds the bit-reversal order and both twiddle tables; powerSpectrum only writes m_packed and
 * the caller's output.
 */
#include "audio/RealFft.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace Velmo {

RealFft::RealFft(int size)
    : m_size(size)
    , m_half(size / 2)
{
    // A power of two has one bit set, so size & (size - 1) is zero only for powers of two.
    if (size < 4 || (size & (size - 1)) != 0)
        throw std::invalid_argument("RealFft size must be a power of two of at least 4");

    int bits = 0;
    // Example: size 1024 gives half 512 and 9 bits.
    while ((1 << bits) < m_half)
        ++bits;
    m_bitReversed.resize(m_half);
    for (int i = 0; i < m_half; ++i) {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1) << (bits - 1 - b);
        m_bitReversed[i] = reversed;
    }

    // Twiddles are computed in double precision so that the float transform stays close
    // to the exact one.
    const double tau = 2.0 * std::numbers::pi;
    // A butterfly of length L reads twiddle k * (half / L) with k < L / 2, so every index stays
    // below half / 2.
    m_twiddles.resize(std::max(1, m_half / 2));
    for (int k = 0; k < int(m_twiddles.size()); ++k)
        m_twiddles[k] = {float(std::cos(tau * k / m_half)), float(-std::sin(tau * k / m_half))};
    m_unpackTwiddles.resize(m_half);
    for (int k = 0; k < m_half; ++k)
        m_unpackTwiddles[k] = {float(std::cos(tau * k / m_size)), float(-std::sin(tau * k / m_size))};
    m_packed.resize(m_half);
}

void RealFft::transformPacked()
{
    auto &a = m_packed;
    for (int i = 0; i < m_half; ++i) {
        const int j = m_bitReversed[i];
        // Swapping only when i < j exchanges each pair once; a second swap would undo it.
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (int length = 2; length <= m_half; length <<= 1) {
        const int halfLength = length / 2;
        const int stride = m_half / length;
        for (int start = 0; start < m_half; start += length) {
            for (int k = 0; k < halfLength; ++k) {
                const std::complex<float> t = m_twiddles[k * stride] * a[start + k + halfLength];
                a[start + k + halfLength] = a[start + k] - t;
                a[start + k] += t;
            }
        }
    }
}

void RealFft::powerSpectrum(const float *input, float *power)
{
    for (int n = 0; n < m_half; ++n)
        m_packed[n] = {input[2 * n], input[2 * n + 1]};
    transformPacked();

    // Z = E + iO where E and O are the transforms of the even and odd samples; then
    // Y[k] = E[k] + e^(-2 pi i k / size) O[k].
    for (int k = 0; k < m_half; ++k) {
        const std::complex<float> z = m_packed[k];
        // Z is periodic in half, so Z[0] stands in for Z[half] at k = 0; Z[k] with the conjugate
        // of Z[half - k] separates E and O.
        const std::complex<float> mirrored = std::conj(m_packed[k == 0 ? 0 : m_half - k]);
        const std::complex<float> even = (z + mirrored) * 0.5f;
        const std::complex<float> odd = (z - mirrored) * std::complex<float>(0.0f, -0.5f);
        const std::complex<float> y = even + m_unpackTwiddles[k] * odd;
        power[k] = std::norm(y);
    }
}

} // namespace Velmo
