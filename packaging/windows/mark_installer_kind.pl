#!/usr/bin/perl
# Copies the reader's executable and records in the copy which kind of installer carries it:
# the 16 NUL bytes after the marker prefix (src/update/installer_kind.hpp) become the kind's
# name. The marker must occur exactly once, or the copy is not written.
#   mark_installer_kind.pl <in.exe> <out.exe> <nsis|msi>
use strict;
use warnings;

my ($in, $out, $kind) = @ARGV;
die "usage: $0 <in> <out> <nsis|msi>\n" unless defined $kind && $kind =~ /^(nsis|msi)$/;
open(my $fh, '<:raw', $in) or die "cannot read $in: $!\n";
my $bytes = do { local $/; <$fh> };
close $fh;
my $marker = "QUENLOR-INSTALLER-KIND:" . ("\0" x 16);
my $count = () = $bytes =~ /\Q$marker\E/g;
die "$in holds the installer-kind marker $count times, expected once\n" unless $count == 1;
my $filled = "QUENLOR-INSTALLER-KIND:" . $kind . ("\0" x (16 - length $kind));
$bytes =~ s/\Q$marker\E/$filled/;
open(my $oh, '>:raw', "$out.tmp") or die "cannot write $out: $!\n";
print $oh $bytes or die "cannot write $out: $!\n";
close $oh or die "cannot write $out: $!\n";
rename("$out.tmp", $out) or die "cannot write $out: $!\n";
