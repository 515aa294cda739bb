#pragma once

// A plain FFT for measuring filters from outside, and the frequency-response figures of the
// linear-phase converters' impulse responses from a long zero-padded one. Test-only code:
// natural order, double precision.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace polyrate::test
{
/** The transform, e^-i, of `data` in place, natural order in and out; the size is a power of two. */
inline void naturalOrderFft (std::vector<std::complex<double>>& data)
{
    const auto n = data.size();

    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        auto bit = n >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (data[i], data[j]);
    }

    // Every twiddle from its own sine and cosine: a recurrence would lose the last 40 dB.
    std::vector<std::complex<double>> twiddles (n / 2);

    for (std::size_t k = 0; k < n / 2; ++k)
        twiddles[k] = std::polar (1.0, -2.0 * 3.14159265358979323846 * (double) k / (double) n);

    for (std::size_t length = 2; length <= n; length <<= 1)
    {
        const auto step = n / length;

        for (std::size_t start = 0; start < n; start += length)
        {
            for (std::size_t k = 0; k < length / 2; ++k)
            {
                const auto a = data[start + k];
                const auto b = data[start + k + length / 2] * twiddles[k * step];
                data[start + k] = a + b;
                data[start + k + length / 2] = a - b;
            }
        }
    }
}

/** 20 log10 of an amplitude ratio, with silence at -6000 dB rather than minus infinity. */
inline double gainToDecibels (double gain)
{
    return 20.0 * std::log10 (std::max (gain, 1e-300));
}

/** How flat, how steep and how symmetric a converter's response is. Frequencies are fractions
    of the lower rate's Nyquist frequency.
*/
struct ResponseFigures
{
    double halfPowerPoint = 0.0;  // first frequency at or below -3.0103 dB
    double worstStopBandDb = 0.0; // highest level from the lower Nyquist frequency up
    double passBandRippleDb = 0.0;// max - min level up to 0.8
    double deviationTo092Db = 0.0;// largest |level| up to 0.92: no dip or bump just below the edge
    double asymmetry = 0.0;       // largest |h[c + d] - h[c - d]| relative to the centre tap
};

/** @param response  impulse response at the higher rate, centred on its largest tap
    @param factor    higher rate / lower rate
*/
inline ResponseFigures measureResponse (const std::vector<double>& response, int factor, std::size_t fftSize = 1u << 18)
{
    ResponseFigures figures;
    const auto centre = (std::size_t) (std::max_element (response.begin(), response.end(),
                                                         [] (double a, double b) { return std::abs (a) < std::abs (b); })
                                       - response.begin());
    const auto reach = std::min (centre, response.size() - 1 - centre);

    for (std::size_t d = 1; d <= reach; ++d)
        figures.asymmetry = std::max (figures.asymmetry, std::abs (response[centre + d] - response[centre - d]));

    figures.asymmetry /= std::abs (response[centre]);

    std::vector<std::complex<double>> spectrum (fftSize);
    double dc = 0.0;

    for (std::size_t i = 0; i < response.size() && i < fftSize; ++i)
    {
        spectrum[i] = response[i];
        dc += response[i];
    }

    naturalOrderFft (spectrum);
    auto levelDb = [&] (std::size_t bin) { return gainToDecibels (std::abs (spectrum[bin]) / std::abs (dc)); };

    const auto lowerNyquistBin = fftSize / (2 * (std::size_t) factor);
    double passMin = 0.0, passMax = 0.0;

    for (std::size_t bin = 0; bin <= lowerNyquistBin * 8 / 10; ++bin)
    {
        const auto level = levelDb (bin);
        passMin = bin == 0 ? level : std::min (passMin, level);
        passMax = bin == 0 ? level : std::max (passMax, level);
    }

    figures.passBandRippleDb = passMax - passMin;

    for (std::size_t bin = 0; bin <= lowerNyquistBin * 92 / 100; ++bin)
        figures.deviationTo092Db = std::max (figures.deviationTo092Db, std::abs (levelDb (bin)));

    for (std::size_t bin = 1; bin <= lowerNyquistBin; ++bin)
    {
        const auto level = levelDb (bin);

        if (level <= -3.0103)
        {
            const auto previous = levelDb (bin - 1);
            const auto fraction = (previous + 3.0103) / (previous - level);
            figures.halfPowerPoint = ((double) bin - 1.0 + fraction) / (double) lowerNyquistBin;
            break;
        }
    }

    figures.worstStopBandDb = -400.0;

    for (std::size_t bin = lowerNyquistBin; bin <= fftSize / 2; ++bin)
        figures.worstStopBandDb = std::max (figures.worstStopBandDb, levelDb (bin));

    return figures;
}
} // namespace polyrate::test
